# Shared helpers of scripts/run, scripts/test and scripts/harness (sourced).
# Everything is idempotent: packages are installed only when missing, npm
# dependencies only when the lock file changed, and the build is incremental.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

say() { printf '==> %s\n' "$*" >&2; }
die() { printf 'erreur : %s\n' "$*" >&2; exit 1; }

BUILD_PACKAGES=(g++ cmake make pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libbrotli-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev xvfb xauth libgl1-mesa-dri webkit2gtk-driver chromium
  poppler-utils qpdf zbar-tools wrk clang-14 libfuzzer-14-dev x11-utils x11-apps netpbm librsvg2-bin python3-segno python3-qrcode)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages that are missing; apt-get update only when needed.
ensure_packages() {
  local missing=()
  for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
  if [ ${#missing[@]} -eq 0 ]; then
    say "paquets Debian : déjà installés ($#)"
    return
  fi
  say "installation des paquets Debian manquants : ${missing[*]}"
  as_root apt-get update -q >&2
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
}

ensure_node() {
  command -v node >/dev/null 2>&1 || ensure_packages nodejs npm
  local major
  major="$(node -p 'process.versions.node.split(".")[0]')"
  [ "$major" -ge 20 ] || die "Node.js 20 ou plus récent est requis (trouvé $(node --version))."
}

# npm ci in a folder whose package-lock.json changed since the last install.
ensure_npm() {
  local dir="$1" stamp="$1/node_modules/.kestor-lock"
  local sum
  sum="$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then
    say "dépendances npm de ${dir#"$ROOT"/} : à jour"
    return
  fi
  say "npm ci dans ${dir#"$ROOT"/}"
  (cd "$dir" && npm ci --no-audit --no-fund >&2)
  echo "$sum" >"$stamp"
}

# Configures and builds a CMake tree:
#   cmake_build DIR [configure options...] [-- build options...]
cmake_build() {
  local dir="$1"; shift
  local configure=() build=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do configure+=("$1"); shift; done
  [ $# -gt 0 ] && shift && build=("$@")
  # Configuring every time is quick and keeps the options given here in force
  # even when the tree was first configured otherwise.
  say "configuration CMake de ${dir#"$ROOT"/}"
  cmake -S "$ROOT" -B "$dir" "${configure[@]}" >&2
  say "compilation (${dir#"$ROOT"/})"
  cmake --build "$dir" --parallel "$(nproc)" "${build[@]}" >&2
}

# When started through sudo by a normal user, the build and the program run as
# that user so the checkout and the web data stay theirs.
as_invoking_user() {
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    sudo -u "$SUDO_USER" -H --preserve-env=DISPLAY,WAYLAND_DISPLAY,XAUTHORITY,XDG_RUNTIME_DIR,PATH "$@"
  else
    "$@"
  fi
}
