#!/usr/bin/env bash
# Installs every Debian package that building and testing Kalorimax needs.
# Idempotent: packages already present are skipped; the package lists are
# refreshed once, and only when something is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache lld pkg-config git
  # libraries
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # the charts of the data-entry frames (Qt Charts needs the OpenGL module's CMake files)
  qt6-charts-dev libqt6opengl6-dev
  # the diagram's icons are SVG drawings rendered headless; the charts copy SVG to the clipboard
  qt6-svg-dev
  # the ribbon's icons come from the desktop's icon theme by their freedesktop names, and
  # from Adwaita where the desktop has no theme or its theme lacks a name
  adwaita-icon-theme
  # the start page's online pane is an embedded browser (Qt WebEngine; the engine's
  # helper program QtWebEngineProcess and its resources come in their own packages)
  qt6-webengine-dev libqt6webenginecore6-bin libqt6webengine6-data
  # the Sankey diagram's page talks to the program over a web channel
  qt6-webchannel-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the formula benchmark measures the evaluator against muParser (benchmark only)
  libmuparser-dev
  # outside tools the tests compare against
  python3 python3-scipy python3-dateutil zip unzip fpc
  # the dispatch engine's max-flow is checked against networkx
  python3-networkx
  # GNU units checks the unit table; xmllint checks XML read and written
  units libxml2-utils
  # flock(1) holds lock files from outside; dbus-daemon gives tests a private session bus
  util-linux dbus-daemon
  # the HTTPS tests run a local openssl s_server with a throw-away certificate
  openssl
  # LibreOffice Calc (headless) computes reference present values and rates of return
  libreoffice-calc-nogui
  # printed reports: a metric-compatible Arial for measuring text, and real readers of
  # the PDF (pdfinfo, pdftotext) and RTF (LibreOffice, headless) files they write
  fonts-liberation2 poppler-utils libreoffice-writer-nogui
  # a virtual X display for looking at the windows (docs/testing.md: screenshots); the journeys
  # drive the program on it through a window manager with the XTest extension's input
  xvfb xauth openbox libxtst-dev
  # profiling the benchmarks (perf record -g); what memory a benchmark's program keeps
  # (heaptrack, valgrind's massif)
  linux-perf heaptrack valgrind
  # the mixed-integer model's LP files are checked and solved by real solvers (CBC,
  # GLPK's glpsol)
  coinor-cbc glpk-utils
  # HiGHS is the npm package "highs" (WebAssembly) run by node; npm comes with nodejs
  # where nodejs is not Debian's own (below)
  nodejs
  # sun positions of the solar yield model are checked against PyEphem
  python3-ephem
  # "Send project" hands the project to the desktop's mail client through xdg-email
  xdg-utils
  # SQL Server providers: Qt Sql's ODBC driver over FreeTDS; FreeTDS's tsql and python's
  # pytds read the TDS stand-in of the tests from outside
  libqt6sql6-odbc unixodbc tdsodbc freetds-bin python3-tds
  # shape files are checked against GDAL's ogrinfo and ogr2ogr, which also turn the offline
  # map's world outline into its shape file; iso-codes gives the countries' two-letter codes
  gdal-bin iso-codes
  # the local store providers: Qt Sql's SQLite driver, checked by sqlite3; their FTP
  # exchange against pyftpdlib (its TLS through pyOpenSSL)
  libqt6sql6-sqlite sqlite3 python3-pyftpdlib python3-openssl
  # the town plant's SCADA history on MySQL: Qt Sql's MySQL driver against a real MariaDB
  # server that each test starts in a temporary data folder (never the system service)
  mariadb-server libqt6sql6-mysql
  # the trading window's alert sound (Qt Multimedia's QSoundEffect); its tests play it
  # into a PulseAudio null sink of their own (pactl loads it)
  qt6-multimedia-dev pulseaudio pulseaudio-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
else
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# Debian's nodejs comes without npm; other builds of nodejs bring their own.
if ! command -v npm >/dev/null 2>&1; then
  echo "install-deps: installing npm"
  $SUDO apt-get install -y -q --no-install-recommends npm
fi

# npm packages, at the versions of each package-lock.json (checked by its integrity hashes).
cd "$(dirname "$0")/.."
for dir in solvers/highs compare/WebElements online/maps/world; do
  lock="$dir/package-lock.json"
  stamp="$dir/node_modules/.kx-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$lock" "$stamp"; then
    echo "install-deps: npm packages of $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts)
    cp "$lock" "$stamp"
  fi
done
