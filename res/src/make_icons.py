#!/usr/bin/env python3
"""Writes the command pictures as SVG (48 x 48 design grid) into icons/.

Render them with make_icons.sh. Every picture is a simple shape of our own."""
import os

def envelope(color="#2e6fbd"):
    return (f'<rect x="5" y="12" width="34" height="24" rx="3" fill="#ffffff" stroke="{color}" stroke-width="3"/>'
            f'<polyline points="6,14 22,27 38,14" fill="none" stroke="{color}" stroke-width="3"/>')

def badge(color, inner):
    return f'<circle cx="36" cy="35" r="10" fill="{color}" stroke="#ffffff" stroke-width="2"/>{inner}'

PLUS = '<rect x="35" y="29" width="2.5" height="12" fill="#fff"/><rect x="30" y="34" width="12" height="2.5" fill="#fff"/>'
MINUS = '<rect x="30" y="34" width="12" height="3" fill="#fff"/>'

def pencil():
    return ('<polygon points="10,38 14,27 34,7 41,14 21,34" fill="#f0b43c" stroke="#8a5a12" stroke-width="2"/>'
            '<polygon points="10,38 14,27 21,34" fill="#f7e0b0" stroke="#8a5a12" stroke-width="2"/>')

def down_arrow(color="#2f9e44"):
    return f'<polygon points="30,26 42,26 42,32 47,32 36,44 25,32 30,32" fill="{color}" stroke="#fff" stroke-width="1.5"/>'

def cross(color="#d9363e"):
    return (f'<line x1="10" y1="10" x2="38" y2="38" stroke="{color}" stroke-width="8" stroke-linecap="round"/>'
            f'<line x1="38" y1="10" x2="10" y2="38" stroke="{color}" stroke-width="8" stroke-linecap="round"/>')

def funnel(color="#7a4fb3"):
    return f'<polygon points="6,8 42,8 28,24 28,40 20,36 20,24" fill="{color}" stroke="#3d2060" stroke-width="2"/>'

def no_entry():
    return ('<circle cx="24" cy="24" r="17" fill="#ffffff" stroke="#222222" stroke-width="5"/>'
            '<line x1="12" y1="12" x2="36" y2="36" stroke="#222222" stroke-width="5"/>')

def shield():
    return ('<path d="M24 4 L40 10 L40 24 C40 34 32 41 24 44 C16 41 8 34 8 24 L8 10 Z" fill="#2f9e44" stroke="#14532d" stroke-width="2"/>'
            '<polyline points="16,24 22,30 33,17" fill="none" stroke="#fff" stroke-width="4"/>')

def checkbox():
    return ('<rect x="7" y="7" width="34" height="34" rx="4" fill="#ffffff" stroke="#2e6fbd" stroke-width="3"/>'
            '<polyline points="13,24 21,32 36,14" fill="none" stroke="#2e6fbd" stroke-width="5"/>')

def lines(x=8, y=30, color="#555"):
    return ''.join(f'<rect x="{x}" y="{y + 5 * i}" width="16" height="2.5" fill="{color}"/>' for i in range(3))

def stop_sign():
    return ('<polygon points="17,4 31,4 44,17 44,31 31,44 17,44 4,31 4,17" fill="#d9363e" stroke="#7a1016" stroke-width="2"/>'
            '<rect x="12" y="21" width="24" height="6" fill="#fff"/>')

def folder_in():
    return ('<path d="M4 14 L4 40 L44 40 L44 16 L22 16 L18 10 L6 10 Z" fill="#f2c14e" stroke="#8a6512" stroke-width="2"/>'
            '<polygon points="20,20 28,20 28,27 33,27 24,36 15,27 20,27" fill="#2e6fbd" stroke="#fff" stroke-width="1.5"/>')

def person_card():
    return ('<rect x="4" y="8" width="40" height="32" rx="4" fill="#e8f0fb" stroke="#2e6fbd" stroke-width="3"/>'
            '<circle cx="17" cy="20" r="5" fill="#2e6fbd"/><path d="M8 34 C8 26 26 26 26 34 Z" fill="#2e6fbd"/>'
            '<rect x="29" y="17" width="11" height="3" fill="#2e6fbd"/><rect x="29" y="24" width="11" height="3" fill="#2e6fbd"/>')

def gear():
    import math
    points = []
    for k in range(16):
        radius = 21 if k % 2 == 0 else 15
        for half in (-0.5, 0.5):
            angle = (k + half * 0.9) * math.pi / 8
            points.append(f"{24 + radius * math.cos(angle):.1f},{24 + radius * math.sin(angle):.1f}")
    return (f'<polygon points="{" ".join(points)}" fill="#5c6b7a"/>'
            '<circle cx="24" cy="24" r="7" fill="#ffffff"/>')

def info():
    return ('<circle cx="24" cy="24" r="19" fill="#2e6fbd"/><circle cx="24" cy="14" r="3.5" fill="#fff"/>'
            '<rect x="21" y="20" width="6" height="16" rx="2" fill="#fff"/>')

def book():
    return ('<path d="M6 10 C14 6 20 8 24 12 C28 8 34 6 42 10 L42 40 C34 36 28 38 24 41 C20 38 14 36 6 40 Z" fill="#ffffff" stroke="#2e6fbd" stroke-width="3"/>'
            '<line x1="24" y1="12" x2="24" y2="41" stroke="#2e6fbd" stroke-width="2"/>')

def exit_door():
    return ('<rect x="8" y="5" width="22" height="38" fill="#8c5a2b" stroke="#4a2c10" stroke-width="2"/>'
            '<circle cx="25" cy="25" r="2" fill="#f2c14e"/>'
            '<polygon points="30,19 38,19 38,13 47,24 38,35 38,29 30,29" fill="#d9363e"/>')

ICONS = {
    "new_account": envelope() + badge("#2f9e44", PLUS),
    "remove_account": envelope() + badge("#d9363e", MINUS),
    "account_settings": envelope("#8a99ad") + pencil(),
    "exit": exit_door(),
    "receive": envelope() + down_arrow(),
    "delete_mail": cross(),
    "block_subject": funnel(),
    "add_blacklist": no_entry(),
    "add_safe_list": shield(),
    "select_all": checkbox(),
    "manage_subjects": funnel() + lines(28, 30, "#3d2060"),
    "manage_blacklist": stop_sign(),
    "import_subjects": folder_in(),
    "manage_safe_list": shield() + lines(30, 32, "#14532d"),
    "import_contacts": person_card(),
    "options": gear(),
    "about": info(),
    "help": book(),
}

os.makedirs("icons", exist_ok=True)
for name, body in ICONS.items():
    with open(f"icons/{name}.svg", "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">{body}</svg>\n')
