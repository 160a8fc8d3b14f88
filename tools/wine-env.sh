# Sourced by the scripts that run Windows programs: a quiet Wine that looks for no add-ons,
# a virtual display big enough for the largest mode, and one server for many short runs.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"
VQ_XVFB=(xvfb-run -a -s "-screen 0 1600x1200x24")
