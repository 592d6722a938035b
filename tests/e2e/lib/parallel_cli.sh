# The opening the GNU parallel scripts share: they run by CTest or by hand after a build into build/
# (PICTOVERT_BINARY_DIR names another build folder), with the run's folder set up as $E2E_TMP,
# pictovert-cli as $cli, parallel's own files in the run's folder, and the program's messages in
# English. Sourced with the script's name for its run: source lib/parallel_cli.sh NAME.
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
: "${PICTOVERT_BINARY_DIR:=$source_dir/build}"
[ -x "$PICTOVERT_BINARY_DIR/cli/pictovert-cli" ] || {
    echo "no $PICTOVERT_BINARY_DIR/cli/pictovert-cli: build first (scripts/build.sh)" >&2
    exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/x11.sh"

e2e_setup "$1"
cli=$PICTOVERT_BINARY_DIR/cli/pictovert-cli
export PARALLEL_HOME=$E2E_TMP/parallel
export LC_ALL=C
mkdir -p "$PARALLEL_HOME"
