# Shared by the scripts in this folder: source it, then call ensure_packages, build_jobs
# and archive_uri.

# Installs the Debian packages that are not installed yet, with apt-get install -y: as
# root directly, else through sudo when it runs without asking (sudo -n). Otherwise it
# names the packages and stops, rather than asking for a password the user may not have.
ensure_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q ' installed$' || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  local run=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null || ! sudo -n true 2>/dev/null; then
      echo "$(basename "$0"): these Debian packages are missing: ${missing[*]}" >&2
      echo "Install them as root (apt-get install ${missing[*]}), or let this user use" >&2
      echo "sudo (after a password, sudo -v first), then run $(basename "$0") again." >&2
      exit 1
    fi
    run=(sudo -n)
  fi
  echo "Installing: ${missing[*]}"
  # A fresh machine may have no package lists yet; fetch them only when the install needs them.
  if ! "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; then
    "${run[@]}" apt-get update
    "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# How many jobs a build, ctest or lint runs at once: the cores here, at most 8, since the
# machine is shared.
build_jobs() {
  local cores
  cores="$(nproc)"
  echo $((cores < 8 ? cores : 8))
}

# The first Debian URI apt here reads SUITE from, in either sources format.
archive_uri() {
  local suite="$1"
  local file files=()
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && files+=("$file")
  done
  cat "${files[@]}" | awk -v suite="$suite" '
      /^deb[ \t]/ { for (i = 2; i <= NF; i++) if ($i ~ /^(https?|file):/) { if ($(i + 1) == suite) { print $i; exit } break } }
      /^URIs:/ { uri = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) { print uri; exit } }
      /^$/ { uri = "" }' || true
}
