#pragma once

// Registers the program's pictures (":/res/..."), which live in a static
// library and so are not registered on their own.
void InitMailbrakeResources();
