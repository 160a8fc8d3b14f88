# Sourced by the scripts that run Windows programs: a quiet Wine that looks for no add-ons,
# a virtual display big enough for the largest mode, and one server for many short runs.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"
VQ_XVFB=(xvfb-run -a -s "-screen 0 1600x1200x24")
# A new prefix is made by the first program that runs in it; a test that happens to be that
# program can fail while it waits. Make the prefix once, up front.
vq_wine_prefix() {
  if [ ! -f "${WINEPREFIX:-$HOME/.wine}/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
}
