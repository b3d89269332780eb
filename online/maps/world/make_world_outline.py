#!/usr/bin/env python3
"""Turns the world's countries (GeoJSON in degrees, as ogr2ogr reads them from world-atlas's
TopoJSON) into the offline map's outline: every point in the map's 1024 x 1024 Web-Mercator
pixels (latitudes clamped to the map's +-85.0511 degrees), and as attributes first "CC",
the ISO 3166-1 two-letter code from Debian's iso-codes table, then "NAME".

usage: make_world_outline.py COUNTRIES.geojson ISO_3166-1.json OUT.geojson
"""
import json
import math
import sys


def pixel(lon, lat):
    lat = max(-85.0511, min(85.0511, lat))
    x = (lon + 180.0) * 1024.0 / 360.0
    y = 512.0 - 1024.0 * math.log(math.tan(math.radians(lat) / 2.0 + math.pi / 4.0)) / (2.0 * math.pi)
    return [round(x, 4), round(max(0.0, min(1024.0, y)), 4)]


def project(coords):
    if coords and isinstance(coords[0], (int, float)):
        return pixel(coords[0], coords[1])
    return [project(c) for c in coords]


def main(source, iso, target):
    with open(iso, encoding="utf-8") as f:
        codes = {e["numeric"]: e["alpha_2"] for e in json.load(f)["3166-1"]}
    with open(source, encoding="utf-8") as f:
        countries = json.load(f)
    features = []
    for feature in countries["features"]:
        geometry = feature.get("geometry")
        if not geometry:
            continue
        props = feature.get("properties") or {}
        number = str(props.get("id") or feature.get("id") or "")
        features.append({"type": "Feature",
                         "properties": {"CC": codes.get(number.zfill(3), ""), "NAME": props.get("name", "")},
                         "geometry": {"type": geometry["type"], "coordinates": project(geometry["coordinates"])}})
    with open(target, "w", encoding="utf-8") as f:
        json.dump({"type": "FeatureCollection", "features": features}, f)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
