# Shared by the scripts in this folder: source it, then call ensure_packages and build_jobs.

# Installs the Debian packages that are not installed yet, with apt-get install -y.
ensure_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  # A fresh machine may have no package lists yet; fetch them only when the install needs them.
  if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# How many jobs a build, ctest or lint runs at once: the cores here, at most 8, since the
# machine is shared.
build_jobs() {
  local cores
  cores="$(nproc)"
  echo $((cores < 8 ? cores : 8))
}
