#!/usr/bin/env python3
"""Draws the ribbon's own icons as SVG files into app/ui/icons/ (run from the checkout).

These are the commands no icon theme has a picture for (the plant's data areas and the
reports); the others take the desktop's icon theme. Line drawings on a 48 x 48 grid in
the diagram icons' colours. The files are committed; run this again only to change them.
"""
import os
import sys

INK = "#3B3B3A"
RED, GREEN, BLUE, ORANGE, PURPLE, GREY = "#ED3D3B", "#699C36", "#1E8BCD", "#E08A1E", "#8E5AC8", "#575755"


def svg(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">\n'
            f'<g fill="none" stroke="{INK}" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round">\n'
            + body + '\n</g>\n</svg>\n')


def sheet(x=9, y=5, w=30, h=38):
    return f'<path d="M{x} {y}H{x+w-8}L{x+w} {y+8}V{y+h}H{x}Z" fill="#FFFFFF"/><path d="M{x+w-8} {y}V{y+8}H{x+w}"/>'


def lines(x0, x1, ys, colour=GREY):
    return "".join(f'<path stroke="{colour}" d="M{x0} {y}H{x1}"/>' for y in ys)


def bars(x0, heights, base=40, w=6, gap=3, colour=BLUE):
    out, x = "", x0
    for h in heights:
        out += f'<rect x="{x}" y="{base-h}" width="{w}" height="{h}" fill="{colour}" stroke="{colour}"/>'
        x += w + gap
    return out


def axes(x0=6, y0=42, x1=44, y1=6):
    return f'<path d="M{x0} {y1}V{y0}H{x1}"/>'


def coin(cx, cy, r=8, colour=ORANGE):
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{r}" ry="{r*0.45}" fill="{colour}" stroke="{INK}"/>'


def calendar(tag):
    return ('<rect x="6" y="9" width="36" height="33" rx="3" fill="#FFFFFF"/>'
            f'<path d="M6 18H42" stroke="{RED}"/><path d="M15 5V12M33 5V12"/>'
            f'<text x="24" y="37" font-family="DejaVu Sans, sans-serif" font-size="15" font-weight="bold" '
            f'text-anchor="middle" fill="{BLUE}" stroke="none">{tag}</text>')


ICONS = {
    # the project's data areas
    "extern-conditions": f'<circle cx="17" cy="17" r="7" fill="{ORANGE}" stroke="{ORANGE}"/>'
                         f'<path stroke="{ORANGE}" d="M17 4V6M17 28V30M4 17H6M28 17H30M8 8L9.5 9.5M26 8L24.5 9.5M8 26L9.5 24.5"/>'
                         f'<path d="M36 10V32" /><circle cx="36" cy="37" r="5" fill="{RED}" stroke="{INK}"/>'
                         f'<path stroke="{RED}" stroke-width="3" d="M36 20V33"/>',
    "economy": coin(24, 36) + coin(24, 29) + coin(24, 22) + coin(24, 15)
               + f'<path stroke="{GREEN}" d="M35 12L41 6M36 6H41V11"/>',
    "financing": f'<path d="M6 18L24 7L42 18Z" fill="{BLUE}" stroke="{INK}"/><path d="M11 22V36M19 22V36M29 22V36M37 22V36"/>'
                 '<path d="M6 40H42"/>',
    "strategy": f'<circle cx="12" cy="12" r="5" fill="{GREEN}" stroke="{GREEN}"/><circle cx="36" cy="36" r="5" fill="{RED}" stroke="{RED}"/>'
                '<path d="M12 17V26C12 30 14 32 18 32H31"/><path d="M27 28L31 32L27 36"/>'
                '<path d="M36 31V22C36 18 34 16 30 16H21"/><path d="M25 12L21 16L25 20"/>',
    "distribution-bars": f'<path stroke="{ORANGE}" stroke-width="4" d="M6 12H42"/><path stroke="{BLUE}" stroke-width="4" d="M6 36H42"/>'
                         '<path d="M14 12V36M24 12V36M34 12V36"/>',
    "sites": '<rect x="5" y="8" width="38" height="32" rx="2" fill="#FFFFFF"/>'
             f'<rect x="10" y="13" width="11" height="9" fill="{GREEN}" stroke="{INK}"/>'
             f'<rect x="27" y="26" width="11" height="9" fill="{BLUE}" stroke="{INK}"/><path d="M21 18H32V26"/>',
    "time-series": axes() + f'<path stroke="{BLUE}" d="M8 30L14 22L20 28L26 14L32 24L38 10L43 18"/>',
    # calculation and analysis
    "optimize": f'<path d="M6 40C14 40 16 10 24 10C32 10 34 40 42 40"/><circle cx="24" cy="10" r="4" fill="{RED}" stroke="{RED}"/>'
                f'<path stroke="{GREEN}" d="M24 18V44"/>',
    "compare": bars(7, [26, 14], colour=BLUE) + bars(27, [18, 30], colour=ORANGE) + '<path d="M4 42H44"/>',
    "charts": axes() + f'<path stroke="{RED}" d="M8 36L18 24L26 30L42 10"/>' + bars(10, [8, 14, 10, 18], base=41, w=5, gap=4, colour=GREEN),
    "log": sheet() + lines(14, 34, [17, 23, 29, 35]) + f'<circle cx="14" cy="11" r="2" fill="{RED}" stroke="{RED}"/>',
    # reports
    "report-graphic": axes() + f'<path fill="{GREEN}" stroke="{GREEN}" d="M7 41V30L15 26L23 30L31 20L43 24V41Z"/>'
                      f'<path fill="{ORANGE}" stroke="{ORANGE}" d="M7 41V36L15 34L23 36L31 31L43 33V41Z"/>',
    "carpet": "".join(f'<rect x="{6+c*9}" y="{6+r*9}" width="9" height="9" fill="{col}" stroke="none"/>'
                      for r, row in enumerate([[BLUE, BLUE, GREEN, ORANGE], [BLUE, GREEN, ORANGE, RED],
                                               [GREEN, ORANGE, RED, RED], [BLUE, GREEN, ORANGE, RED]])
                      for c, col in enumerate(row)) + '<rect x="6" y="6" width="36" height="36"/>',
    "transmission": f'<circle cx="10" cy="24" r="5" fill="{GREEN}" stroke="{INK}"/><circle cx="38" cy="24" r="5" fill="{BLUE}" stroke="{INK}"/>'
                    f'<path stroke="{RED}" stroke-width="3" d="M15 21H33M15 27H33"/><path d="M27 16L33 21M21 32L15 27"/>',
    "sankey": f'<path fill="{BLUE}" stroke="none" d="M5 8H14C26 8 24 20 38 20H43V28H38C24 28 26 16 14 16H5Z"/>'
              f'<path fill="{ORANGE}" stroke="none" d="M5 22H14C24 22 26 34 38 34H43V42H38C22 42 24 30 14 30H5Z"/>',
    "cash-flow": '<path d="M4 26H44"/>' + bars(7, [14, 8], base=26, colour=GREEN) + bars(25, [18, 10], base=26, colour=GREEN)
                 + f'<rect x="16" y="26" width="6" height="10" fill="{RED}" stroke="{RED}"/>'
                 + f'<rect x="34" y="26" width="6" height="6" fill="{RED}" stroke="{RED}"/>',
    "duration": axes() + f'<path stroke="{RED}" d="M8 9C12 9 12 20 20 24C28 28 34 34 43 36"/>',
    "dashboard": f'<path d="M6 34A18 18 0 0 1 42 34"/><path stroke="{GREEN}" d="M9 28A15 15 0 0 1 18 18"/>'
                 f'<path stroke="{RED}" stroke-width="3" d="M24 34L33 20"/><circle cx="24" cy="34" r="3" fill="{INK}"/>',
    "annual": calendar("12"),
    "monthly": calendar("1"),
    "summary": sheet() + f'<path stroke="{BLUE}" d="M14 16H34"/>' + lines(14, 26, [23, 29]) + f'<path stroke="{RED}" d="M14 36H34"/>',
    "plan": sheet(6, 5, 36, 38) + "".join(f'<path stroke="{c}" stroke-width="4" d="M{x0} {y}H{x1}"/>'
                                          for c, x0, x1, y in [(GREEN, 11, 24, 17), (BLUE, 19, 34, 25), (ORANGE, 14, 30, 33)]),
    "key-figures": sheet() + f'<text x="23" y="34" font-family="DejaVu Sans, sans-serif" font-size="17" font-weight="bold" '
                             f'text-anchor="middle" fill="{GREEN}" stroke="none">%</text>',
    "statement": sheet() + lines(14, 34, [15, 21, 27]) + f'<path stroke="{GREEN}" d="M14 34H34"/><path d="M14 37H34"/>',
    "balance": '<path d="M24 8V40M14 40H34M8 14H40"/>'
               f'<path fill="{BLUE}" d="M3 28L8 14L13 28Z"/><path fill="{ORANGE}" d="M35 28L40 14L45 28Z"/>',
    "technical": f'<circle cx="24" cy="24" r="7" fill="{GREY}"/>'
                 '<path d="M24 5V11M24 37V43M5 24H11M37 24H43M10.5 10.5L14.8 14.8M33.2 33.2L37.5 37.5M10.5 37.5L14.8 33.2M33.2 14.8L37.5 10.5"/>',
    "economic": sheet() + f'<text x="23" y="35" font-family="DejaVu Sans, sans-serif" font-size="20" font-weight="bold" '
                          f'text-anchor="middle" fill="{ORANGE}" stroke="none">$</text>',
    "layout": f'<rect x="5" y="7" width="14" height="10" fill="{GREEN}" stroke="{INK}"/><rect x="29" y="7" width="14" height="10" fill="{BLUE}" stroke="{INK}"/>'
              f'<rect x="17" y="31" width="14" height="10" fill="{ORANGE}" stroke="{INK}"/><path d="M12 17V24H36V17M24 24V31"/>',
    "project-report": sheet() + f'<rect x="14" y="14" width="9" height="8" fill="{GREEN}" stroke="{INK}"/>'
                      + lines(26, 34, [16, 20]) + lines(14, 34, [28, 34]),
    "windows": '<rect x="5" y="6" width="26" height="20" rx="2" fill="#FFFFFF"/>'
               f'<rect x="17" y="20" width="26" height="20" rx="2" fill="#FFFFFF"/><path stroke="{BLUE}" stroke-width="4" d="M19 23H41"/>',
    "group": '<rect x="6" y="8" width="36" height="32" rx="3" fill="#FFFFFF"/>'
             f'<path stroke="{BLUE}" d="M12 16H36M12 24H36M12 32H28"/>',
}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "ui", "icons")
    os.makedirs(root, exist_ok=True)
    for name, body in ICONS.items():
        with open(os.path.join(root, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(svg(body))
    print(f"{len(ICONS)} icons in {os.path.normpath(root)}", file=sys.stderr)


if __name__ == "__main__":
    main()
