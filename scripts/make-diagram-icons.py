#!/usr/bin/env python3
"""Draws the diagram's icons as SVG files into diagram/icons/ (run from the checkout).

Every icon is a line drawing on a 48 x 48 grid: one ink colour for outlines, one accent
colour per category for the part that tells the subject. The files are committed; run
this again only to change the drawings.
"""
import os
import sys

INK = "#3B3B3A"
ACC = {"fuel": "#E08A1E", "chem": "#1E8BCD", "conv": "#699C36", "tech": "#575755",
       "store": "#309048", "demand": "#ED3D3B", "other": "#8E5AC8", "legacy": "#699C36",
       "conn": "#ED3D3B", "explorer": "#699C36"}


def svg(body, accent):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">\n'
            f'<g fill="none" stroke="{INK}" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round">\n'
            + body.replace("ACC", accent) + '\n</g>\n</svg>\n')


# ---- motifs: each returns SVG elements -----------------------------------------------
def pipe(y=30, x0=4, x1=44):
    return (f'<path d="M{x0} {y-5}H{x1}M{x0} {y+5}H{x1}"/>'
            f'<path d="M{x0+6} {y-8}V{y+8}M{x1-6} {y-8}V{y+8}"/>')


def flame(cx=24, cy=24, s=1.0, fill="ACC"):
    return (f'<path transform="translate({cx} {cy}) scale({s})" fill="{fill}" stroke="ACC" '
            'd="M0 10C-7 10-9 4-6-2C-5 1-3 2-2 2C-3-4 0-8 2-11C3-6 8-3 7 3C6.5 7.5 4 10 0 10Z"/>')


def drop(cx=24, cy=24, s=1.0, fill="ACC"):
    return (f'<path transform="translate({cx} {cy}) scale({s})" fill="{fill}" stroke="ACC" '
            'd="M0-11C4-5 8-1 8 3A8 8 0 0 1-8 3C-8-1-4-5 0-11Z"/>')


def bolt(cx=24, cy=24, s=1.0, fill="ACC"):
    return (f'<path transform="translate({cx} {cy}) scale({s})" fill="{fill}" stroke="ACC" '
            'd="M2-12L-7 2H0L-2 12L7-2H0Z"/>')


def tank(x=12, y=8, w=24, h=32, fill="none"):
    r = 4
    return (f'<path d="M{x} {y+r}V{y+h-r}A{w/2} {r} 0 0 0 {x+w} {y+h-r}V{y+r}" fill="{fill}"/>'
            f'<ellipse cx="{x+w/2}" cy="{y+r}" rx="{w/2}" ry="{r}"/>')


def box(x, y, w, h, r=3, extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" {extra}/>'


def text(t, x=24, y=30, size=13, fill="ACC"):
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans, Liberation Sans, sans-serif" '
            f'font-size="{size}" font-weight="bold" text-anchor="middle" fill="{fill}" stroke="none">{t}</text>')


def sun(cx=24, cy=24, r=6):
    rays = "".join(
        f'<path d="M{cx + (r+3)*c:.1f} {cy + (r+3)*s:.1f}L{cx + (r+7)*c:.1f} {cy + (r+7)*s:.1f}" stroke="ACC"/>'
        for c, s in [(1, 0), (0.7071, 0.7071), (0, 1), (-0.7071, 0.7071), (-1, 0), (-0.7071, -0.7071), (0, -1), (0.7071, -0.7071)])
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" stroke="ACC" fill="ACC"/>' + rays


def snow(cx=24, cy=24, r=9):
    out = ""
    for c, s in [(1, 0), (0.5, 0.866), (-0.5, 0.866)]:
        out += f'<path d="M{cx - r*c:.1f} {cy - r*s:.1f}L{cx + r*c:.1f} {cy + r*s:.1f}" stroke="ACC"/>'
    return out + f'<circle cx="{cx}" cy="{cy}" r="2" fill="ACC" stroke="ACC"/>'


def waves(y=36, x0=8, x1=40, col="ACC"):
    d = f"M{x0} {y}"
    x = x0
    while x < x1:
        d += f"q2 -3 4 0t4 0"
        x += 8
    return f'<path d="{d}" stroke="{col}"/>'


def heatwaves(x=24, y=10, col="ACC"):
    return "".join(f'<path d="M{x+dx} {y+8}c-2-2 2-4 0-6s2-4 0-6" stroke="{col}"/>' for dx in (-6, 0, 6))


def gear(cx=24, cy=24, r=8):
    teeth = "".join(
        f'<path d="M{cx + r*c:.1f} {cy + r*s:.1f}L{cx + (r+3)*c:.1f} {cy + (r+3)*s:.1f}" stroke-width="3.2"/>'
        for c, s in [(1, 0), (0.5, 0.866), (-0.5, 0.866), (-1, 0), (-0.5, -0.866), (0.5, -0.866)])
    return f'<circle cx="{cx}" cy="{cy}" r="{r}"/><circle cx="{cx}" cy="{cy}" r="3" stroke="ACC"/>' + teeth


def leaf(cx=24, cy=24, s=1.0):
    return (f'<g transform="translate({cx} {cy}) scale({s})"><path d="M-8 8C-8-4 0-9 9-9C9 1 4 8-8 8Z" fill="ACC" stroke="ACC"/>'
            f'<path d="M-8 8L3-3" stroke="#FFFFFF"/></g>')


def molecule(label, variant):
    if variant == 0:
        return (f'<circle cx="24" cy="24" r="15"/>' + text(label, 24, 29, 12 if len(label) < 4 else 9))
    return (f'<circle cx="14" cy="16" r="5" stroke="ACC"/><circle cx="34" cy="16" r="5" stroke="ACC"/>'
            f'<circle cx="24" cy="31" r="7"/><path d="M18 19L20 25M30 19L28 25"/>'
            + text(label, 24, 45, 9, INK))


def house(x=10, y=20, w=28, h=20):
    return f'<path d="M{x} {y+h}V{y+8}L{x+w/2} {y-2}L{x+w} {y+8}V{y+h}Z"/>'


def factory(x=6, y=18, w=36, h=22):
    return (f'<path d="M{x} {y+h}V{y+6}L{x+9} {y}V{y+6}L{x+18} {y}V{y+6}L{x+27} {y}V{y+h}Z"/>'
            f'<path d="M{x+30} {y+h}V{y-10}H{x+35}V{y+h}"/>')


def chimney_smoke(x=34, y=8):
    return f'<path d="M{x} {y+6}c0-3 4-3 4-6s4-3 4 0" stroke="ACC"/>'


def battery(x=10, y=14, w=28, h=20, level=2):
    bars = "".join(f'<rect x="{x+4+i*8}" y="{y+4}" width="5" height="{h-8}" fill="ACC" stroke="ACC"/>' for i in range(level))
    return box(x, y, w, h, 3) + f'<path d="M{x+w+2} {y+6}V{y+h-6}" stroke-width="3.2"/>' + bars


def car():
    return ('<path d="M6 32V26L11 18H33L40 26H43V32Z"/><circle cx="14" cy="33" r="4" fill="#FFFFFF"/>'
            '<circle cx="35" cy="33" r="4" fill="#FFFFFF"/><path d="M14 20L12 25H22V20ZM25 20V25H35L31 20Z" stroke="ACC"/>')


def fan(cx=24, cy=24, r=9):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r+3}"/>' +
            "".join(f'<path transform="rotate({a} {cx} {cy})" d="M{cx} {cy}c0-4 2-7 6-7c0 4-2 7-6 7Z" fill="ACC" stroke="ACC"/>' for a in (0, 120, 240)))


def arrow_up(x, y0, y1, col="ACC"):
    return f'<path d="M{x} {y0}V{y1}M{x-3} {y1+3}L{x} {y1}L{x+3} {y1+3}" stroke="{col}"/>'


def arrow_right(y, x0, x1, col="ACC"):
    return f'<path d="M{x0} {y}H{x1}M{x1-3} {y-3}L{x1} {y}L{x1-3} {y+3}" stroke="{col}"/>'


def coil(x0=10, x1=38, y=24):
    return f'<path d="M{x0} {y}l3-6l4 12l4-12l4 12l4-12l4 12l3-6" stroke="ACC"/>'


def ground(y=30):
    return f'<path d="M4 {y}H44"/><path d="M8 {y+4}l3-3M16 {y+4}l3-3M24 {y+4}l3-3M32 {y+4}l3-3M40 {y+4}l3-3" stroke-width="1.4"/>'


def tower():
    return '<path d="M12 40C16 30 16 18 14 8H34C32 18 32 30 36 40Z"/>'


def turbine_rotor(x=14, y=14, w=20, h=20):
    return f'<path d="M{x} {y+4}L{x+w} {y}V{y+h}L{x} {y+h-4}Z"/><path d="M{x-6} {y+h/2}H{x}M{x+w} {y+h/2}H{x+w+6}"/>'


def dome(x, w, y=40, h=14):
    return f'<path d="M{x} {y}V{y-h+w/2}A{w/2} {w/2} 0 0 1 {x+w} {y-h+w/2}V{y}Z"/>'


def panel(tube=False):
    base = '<path d="M6 36L12 14H42L36 36Z"/>'
    if tube:
        return base + "".join(f'<path d="M{13+i*5} 33L{17.5+i*5} 17" stroke="ACC"/>' for i in range(5))
    return base + '<path d="M9 25H39M18 14L14 36M27 14L24 36" stroke="ACC"/>'


def wind():
    return ('<path d="M24 22V44M20 44H28"/><circle cx="24" cy="18" r="2.5" fill="ACC" stroke="ACC"/>'
            '<path d="M24 16L22 3L26 4ZM26 19L38 25L35 27ZM22 19L12 28L11 25Z" fill="ACC" stroke="ACC"/>')


def pylon():
    return '<path d="M18 44L22 8H26L30 44M20 26H28M14 14H34M16 20H32M21 36L27 30M27 36L21 30"/>'


def clock():
    return '<circle cx="24" cy="24" r="15"/><path d="M24 14V24L31 28" stroke="ACC"/>'


def person_gear():
    return '<circle cx="18" cy="14" r="5"/><path d="M8 38C8 28 12 24 18 24S28 28 28 32"/>' + gear(34, 32, 5)


# ---- the icon lists ------------------------------------------------------------------
def fuels():
    gas_a = pipe(30) + flame(24, 16, 0.9)
    return [
        ("Natural gas pipe 3", pipe(30) + flame(16, 15, 0.7) + flame(32, 15, 0.7)),
        ("Natural gas pipe", gas_a),
        ("Oil", drop(24, 22, 1.3, INK) + '<path d="M10 40H38"/>'),
        ("Coal", '<path d="M8 38L14 26L22 30L28 22L38 28L40 38Z" fill="ACC" stroke="ACC"/><path d="M8 38H40"/>'),
        ("Steam", '<path d="M10 38H38" />' + heatwaves(24, 20) + box(12, 34, 24, 8, 2)),
        ("Wood chips", '<path d="M8 36L18 30L24 34L16 40ZM22 26L32 22L36 28L26 32ZM28 36L38 32L40 38L30 41Z" stroke="ACC"/>'),
        ("Wood pellets", "".join(f'<rect x="{x}" y="{y}" width="7" height="13" rx="3.5" transform="rotate(30 {x+3.5} {y+6.5})" stroke="ACC"/>'
                                 for x, y in [(10, 22), (20, 16), (28, 26), (18, 30)])),
        ("Biodiesel", drop(20, 24, 1.2, "none") + leaf(32, 32, 0.8)),
        ("Biogas methane pipe", pipe(32) + leaf(24, 16, 0.9)),
        ("Biogas methane pipe 2", pipe(32) + leaf(16, 16, 0.7) + flame(32, 16, 0.7)),
        ("Biooil", tank(14, 10, 20, 28) + leaf(24, 26, 0.7)),
        ("Diesel", tank(14, 10, 20, 28) + text("D", 24, 31, 12)),
        ("Natural gas pipe 2", pipe(30) + text("CH4", 24, 18, 10)),
        ("Process heat", pipe(32) + heatwaves(24, 10)),
        ("LNG", tank(8, 16, 32, 18) + snow(24, 26, 6)),
        ("Waste", '<path d="M14 16H34L32 40H16Z"/><path d="M11 16H37M20 12H28"/><path d="M20 22V34M24 22V34M28 22V34" stroke="ACC"/>'),
        ("Empty Gas Pipe", pipe(26)),
        ("Pressured tank", tank(14, 12, 20, 28) + '<circle cx="24" cy="7" r="4" stroke="ACC"/><path d="M24 7L26 5" stroke="ACC"/>'),
        ("District heating network", house(6, 24, 14, 14) + house(28, 24, 14, 14) + '<path d="M13 38V42H35V38" stroke="ACC"/>' + heatwaves(24, 6)),
        ("Solid material", '<path d="M8 38L24 12L40 38Z" fill="ACC" stroke="ACC" fill-opacity="0.35"/><path d="M8 38H40"/>'),
    ]


def chemicals():
    items = [("Carbon monoxide", "CO"), ("Carbon monoxide", "CO"), ("Nitrogen", "N2"), ("Ammonia", "NH3"),
             ("Ammonia", "NH3"), ("Nitrogen", "N2"), ("Carbon dioxide", "CO2"), ("Water", "H2O"), ("Oxygen", "O2"),
             ("Sulfur oxides", "SOx"), ("Oxygen", "O2"), ("Hydrogen", "H2"), ("Water", "H2O"), ("Methane", "CH4"),
             ("Methane", "CH4"), ("Methanol", "MeOH"), ("Carbon dioxide", "CO2")]
    seen = {}
    out = []
    for name, label in items:
        v = seen.get(name, 0)
        seen[name] = v + 1
        out.append((name, molecule(label, v)))
    return out


def conv_units():
    boiler = box(12, 10, 24, 30) + flame(24, 26, 0.9)
    return [
        ("Evacuated tube solar panel", panel(True) + sun(40, 8, 3)),
        ("Flat plate solar panel", panel(False) + sun(40, 8, 3)),
        ("Heat exchanger", box(8, 12, 32, 24) + coil(10, 38, 24)),
        ("Heat rejection", box(10, 26, 28, 14) + '<path d="M15 26V40M21 26V40M27 26V40M33 26V40"/>' + heatwaves(24, 8)),
        ("Heatpump", box(6, 12, 36, 26) + fan(17, 25, 5) + arrow_right(25, 28, 38)),
        ("Power plant", factory() + bolt(14, 32, 0.5)),
        ("Process heat rejection", box(10, 26, 28, 14) + text("P", 24, 37, 10, INK) + heatwaves(24, 8)),
        ("Solar photovoltaic", '<path d="M6 36L12 14H42L36 36Z"/><path d="M8 29H38M10 21H40M21 14L17 36M31 14L27 36" stroke="ACC"/>'),
        ("Wind farm", wind()),
        ("Wood boiler", box(12, 10, 24, 30) + flame(24, 26, 0.9) + leaf(32, 14, 0.45)),
        ("Absorption chiller", box(8, 10, 32, 30) + snow(24, 25, 8) + flame(34, 16, 0.35)),
        ("Biogas plant", dome(10, 28) + leaf(24, 32, 0.6)),
        ("Small boiler", box(16, 16, 16, 22) + flame(24, 28, 0.6)),
        ("Boiler", boiler),
        ("CHP", box(6, 12, 36, 28) + flame(16, 27, 0.7) + bolt(32, 26, 0.7)),
        ("Double biogas plant", dome(4, 18) + dome(26, 18) + leaf(24, 10, 0.5)),
        ("Small electric boiler", box(16, 16, 16, 22) + bolt(24, 27, 0.55)),
        ("Electirc boiler", box(12, 10, 24, 30) + bolt(24, 25, 0.9)),
        ("Electric chiller", box(8, 10, 32, 30) + snow(21, 25, 8) + bolt(35, 16, 0.4)),
        ("Electric heat pump", box(6, 12, 36, 26) + fan(17, 25, 5) + bolt(33, 25, 0.6)),
        ("Electrolyzer", box(8, 14, 32, 26) + '<path d="M18 10V32M30 10V32"/>' +
         '<circle cx="22" cy="24" r="1.6" stroke="ACC"/><circle cx="26" cy="20" r="1.6" stroke="ACC"/><circle cx="24" cy="28" r="1.6" stroke="ACC"/>'),
        ("Cooling rejection", box(10, 26, 28, 14) + '<path d="M15 26V40M21 26V40M27 26V40M33 26V40"/>' + snow(24, 13, 7)),
        ("Waste Incinerator", box(8, 16, 26, 24) + '<path d="M34 40V6H40V40"/>' + flame(21, 30, 0.7) + chimney_smoke(36, 2)),
        ("Cooling tower", tower() + heatwaves(24, -2)),
        ("Chimney", '<path d="M18 42L20 10H28L30 42Z"/><path d="M8 42H40"/>' + '<path d="M24 8c0-3 5-3 5-6" stroke="ACC"/>'),
        ("Electrical cable", '<path d="M4 30C14 30 14 18 24 18S34 30 44 30"/>' + bolt(24, 32, 0.5)),
        ("Ground probe", ground(16) + '<path d="M20 8V40A4 4 0 0 0 28 40V8" stroke="ACC"/>'),
        ("Incinerator", box(10, 14, 28, 26) + flame(24, 28, 0.9) + '<path d="M10 22H38"/>'),
        ("Steam turbine", turbine_rotor() + heatwaves(10, 2)),
        ("Transformer", '<circle cx="18" cy="24" r="10"/><circle cx="30" cy="24" r="10" stroke="ACC"/>'),
        ("Gas turbine", turbine_rotor() + flame(10, 12, 0.5)),
        ("Earth collector", ground(16) + '<path d="M8 24H38V30H10V36H40" stroke="ACC"/>'),
        ("Fluidized bed", '<path d="M14 6H34V34L28 42H20L14 34Z"/>' +
         "".join(f'<circle cx="{x}" cy="{y}" r="1.8" fill="ACC" stroke="ACC"/>' for x, y in [(20, 26), (26, 28), (30, 22), (22, 20), (24, 32), (28, 16)])),
    ]


def technical():
    return [
        ("Compressor", '<circle cx="24" cy="24" r="15"/><path d="M12 16L36 20V28L12 32" stroke="ACC"/>'),
        ("Inverter 1", box(8, 10, 32, 28) + '<path d="M8 38L40 10"/>' + text("=", 16, 24, 12) + '<path d="M26 31q2-3 4 0t4 0" stroke="ACC"/>'),
        ("Inverter 2", box(8, 10, 32, 28) + text("DC", 18, 22, 8, INK) + text("AC", 30, 34, 8)),
        ("Inverter 3", box(8, 10, 32, 28) + '<path d="M14 18H22M14 22H22" stroke="ACC"/><path d="M26 28q2-4 4 0t4 0" stroke="ACC"/>' + arrow_right(24, 18, 30, INK)),
        ("Pump", '<circle cx="24" cy="24" r="15"/><path d="M18 14L34 24L18 34Z" stroke="ACC"/>'),
        ("Transformer", '<path d="M6 24H10M38 24H42"/><path d="M10 16v16M38 16v16"/>' + '<path d="M14 14q5 5 0 10q5 5 0 10" stroke="ACC"/><path d="M34 14q-5 5 0 10q-5 5 0 10"/><path d="M24 12V36"/>'),
        ("Valve", '<path d="M8 14V34L40 14V34Z"/><path d="M24 24V10M18 10H30" stroke="ACC"/>'),
        ("Heat exchanger", '<circle cx="24" cy="24" r="15"/>' + coil(11, 37, 24)),
    ]


def stores():
    return [
        ("Cold store", tank() + snow(24, 26, 7)),
        ("E car", car() + bolt(24, 9, 0.45)),
        ("Generic store", tank() + '<path d="M12 24H36" stroke="ACC"/>'),
        ("Hydro store", '<path d="M6 40L16 14H32L42 40Z"/>' + waves(30, 14, 34)),
        ("Process heat store", tank() + heatwaves(24, 14) + text("P", 24, 38, 8, INK)),
        ("Thermal store", tank() + '<path d="M12 20H36" stroke="#ED3D3B"/><path d="M12 30H36" stroke="#1E8BCD"/>'),
        ("Battery 2", '<rect x="14" y="8" width="20" height="34" rx="3"/><path d="M20 6H28" stroke-width="3.2"/>' +
         "".join(f'<rect x="18" y="{y}" width="12" height="5" fill="ACC" stroke="ACC"/>' for y in (34, 27, 20))),
        ("Battery store", battery(6, 10, 28, 14, 3) + battery(6, 28, 28, 14, 1)),
        ("Battery", battery(8, 14, 30, 20, 2)),
    ]


def demands():
    return [
        ("Fuel demand", house() + flame(24, 32, 0.55)),
        ("Heat demand", house() + heatwaves(24, 24)),
        ("Cooling demand", house() + snow(24, 31, 6)),
        ("Electricity demand", house() + bolt(24, 31, 0.55)),
    ]


def others():
    return [
        ("Electricity market", pylon() + '<path d="M32 40L36 34L40 37L44 30" stroke="ACC"/>'),
        ("User defined", person_gear()),
        ("Industrial process", factory() + gear(16, 32, 4)),
        ("Time delay", clock()),
    ]


CATEGORIES = [("fuel", "fuel", fuels), ("chem", "chemicals", chemicals), ("conv", "convunits", conv_units),
              ("tech", "technical", technical), ("store", "stores", stores), ("demand", "demands", demands),
              ("other", "other", others)]


def badge(inner):
    # The legacy pictures: a filled rounded tile behind the line drawing.
    return '<rect x="1.5" y="1.5" width="45" height="45" rx="8" fill="#EEF3E8" stroke="ACC" stroke-width="1.6"/>' + inner


def legacy():
    L = lambda name, body: (name, badge(body))
    return [
        L("StdGenericFuel", flame(24, 24, 1.2)),
        L("StdNaturalGasFuel", pipe(32) + flame(24, 16, 0.8)),
        L("StdCoalFuel", '<path d="M8 36L14 24L22 28L28 20L38 26L40 36Z" fill="ACC" stroke="ACC"/>'),
        L("StdBioMethane", leaf(20, 22, 0.9) + flame(32, 28, 0.6)),
        L("StdOilFuel", drop(24, 24, 1.3, INK)),
        L("StdBoiler", box(14, 10, 20, 28) + flame(24, 25, 0.8)),
        L("StdElecBoiler", box(14, 10, 20, 28) + bolt(24, 24, 0.8)),
        L("StdUserDefined", person_gear()),
        L("StdCHP", box(8, 12, 32, 24) + flame(17, 25, 0.6) + bolt(31, 24, 0.6)),
        L("StdCHP1", factory() + bolt(16, 32, 0.45) + flame(28, 33, 0.4)),
        L("StdHeatStore", tank() + heatwaves(24, 16)),
        L("StdColdStore", tank() + snow(24, 26, 7)),
        L("StdProcHeatStore", tank() + text("P", 24, 31, 12)),
        L("StdHydroStore", '<path d="M8 38L16 14H32L40 38Z"/>' + waves(30, 14, 34)),
        L("StdBatteryStore", battery(8, 14, 28, 20, 3)),
        L("StdECarsStore", car()),
        L("StdGenericStore", tank()),
        L("StdHeatBlowOff", box(10, 26, 28, 12) + heatwaves(24, 8, "#ED3D3B")),
        L("StdProcHeatBlowOff", box(10, 26, 28, 12) + text("P", 24, 36, 9, INK) + heatwaves(24, 8, "#ED3D3B")),
        L("StdCoolingBlowOff", box(10, 26, 28, 12) + snow(24, 14, 7)),
        L("StdSolarCol", panel(False)),
        L("StdSolarColTube", panel(True)),
        L("StdPhotoVol", '<path d="M6 36L12 14H42L36 36Z"/><path d="M8 29H38M10 21H40M21 14L17 36M31 14L27 36" stroke="ACC"/>'),
        L("StdAbsorbChill", box(10, 10, 28, 28) + snow(24, 24, 8)),
        L("StdHeatExchanger", box(8, 14, 32, 20) + coil(10, 38, 24)),
        L("StdElecChill", box(10, 10, 28, 28) + snow(20, 24, 7) + bolt(33, 16, 0.35)),
        L("StdElecHeatPump", box(8, 12, 32, 24) + fan(19, 24, 5) + bolt(33, 24, 0.5)),
        L("StdWindFarm", wind()),
        L("StdBiogasPlant", dome(10, 28, 38) + leaf(24, 30, 0.6)),
        L("BiogasPlantDouble", dome(5, 17, 38) + dome(26, 17, 38)),
        L("StdHeatDemand", house() + heatwaves(24, 24)),
        L("StdElDemand", house() + bolt(24, 31, 0.55)),
        L("StdCoolDemand", house() + snow(24, 31, 6)),
        L("StdProcHeatDemand", factory() + heatwaves(16, 22)),
        L("StdElMarket", pylon()),
        L("StdElectrolyzer", box(8, 14, 32, 24) + '<path d="M18 10V30M30 10V30"/>' + text("H2", 24, 35, 8)),
    ]


def connection():
    return [
        ("frame", '<circle cx="24" cy="24" r="20" fill="#FFFFFF"/>'),
        ("nostorage", tank(16, 12, 16, 24) + '<path d="M10 38L38 10" stroke="ACC" stroke-width="3.5"/>'),
        ("notransmission", arrow_right(24, 8, 40, INK) + '<path d="M10 38L38 10" stroke="ACC" stroke-width="3.5"/>'),
        ("multiple", tank(8, 14, 12, 18) + arrow_right(24, 24, 42, INK) + '<path d="M6 40L42 8" stroke="ACC" stroke-width="3.5"/>'),
    ]


def explorer():
    grey = "#ABABAB"
    folder = '<path d="M6 14H18L21 18H42V38H6Z" fill="#F4C94D"/>'
    proj = box(12, 6, 24, 36, 2) + '<path d="M17 16H31M17 22H31M17 28H26"/>'
    return [
        ("folder", folder),
        ("tradingproject", proj + '<path d="M18 38L24 32L28 35L34 28" stroke="ACC"/>'),
        ("tradingprojectgrey", (proj + '<path d="M18 38L24 32L28 35L34 28"/>').replace(INK, grey)),
        ("project", proj + flame(30, 35, 0.4)),
        ("projectgrey", proj.replace("<rect", f'<rect stroke="{grey}"').replace("<path", f'<path stroke="{grey}"')),
        ("onlinetimeseries", '<circle cx="24" cy="24" r="17"/><path d="M7 24H41M24 7C16 16 16 32 24 41M24 7C32 16 32 32 24 41"/>'
         + '<path d="M12 30L18 22L24 27L34 16" stroke="ACC" stroke-width="2.8"/>'),
    ]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "diagram/icons"
    def write(folder, fname, body, accent):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        rel = f"{folder}/{fname}.svg"
        with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
            f.write(svg(body, accent))
    for key, folder, fn in CATEGORIES:
        for i, (name, body) in enumerate(fn()):
            write(folder, f"{i:02d}", body, ACC[key])
    for name, body in legacy():
        write("legacy", name, body, ACC["legacy"])
    for i, (name, body) in enumerate(connection()):
        write("connection", f"{i}", body, ACC["conn"])
    for i, (name, body) in enumerate(explorer()):
        write("explorer", f"{i}", body, ACC["explorer"])


if __name__ == "__main__":
    main()
