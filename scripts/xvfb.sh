# Sourced by the scripts that need a display: when none is set, starts a
# private Xvfb server (24-bit, 1280x800) and stops it when the shell exits.
if [ -z "${DISPLAY:-}" ]; then
    _vexa_xvfb_fd=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$_vexa_xvfb_fd" >/dev/null 2>&1 &
    _vexa_xvfb_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$_vexa_xvfb_fd" ] && break
        sleep 0.05
    done
    DISPLAY=":$(head -n1 "$_vexa_xvfb_fd")"
    export DISPLAY
    rm -f "$_vexa_xvfb_fd"
    trap 'kill $_vexa_xvfb_pid 2>/dev/null || true' EXIT
fi
