# Sourced by run.sh and test.sh with their arguments: takes --no-install out of them (the rest
# lands in the array `args`) and runs the package check unless --no-install or WP_NO_INSTALL=1
# says not to.
install=1
[ "${WP_NO_INSTALL:-0}" = "1" ] && install=0
args=()
for a in "$@"; do
  if [ "$a" = "--no-install" ]; then install=0; else args+=("$a"); fi
done
if [ "$install" = 1 ]; then "$(dirname "${BASH_SOURCE[0]}")/install-deps.sh"; fi
