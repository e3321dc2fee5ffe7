#!/bin/sh
# wine_server.sh start|stop WINESERVER LOG: keeps one Wine server running through a test run, in the prefix
# that WINEPREFIX names. Its messages go to LOG: ctest would wait for the server's end if it held ctest's
# output. A server left by an earlier run is stopped first, so that the one running is the persistent one.
case "$1" in
start)
  "$2" --kill 2>/dev/null && "$2" --wait
  exec "$2" --persistent=120 2>"$3"
  ;;
stop)
  # It may have quit by itself already: that is no failure of the tests.
  "$2" --kill 2>/dev/null
  exit 0
  ;;
esac
echo "usage: wine_server.sh start|stop WINESERVER LOG" >&2
exit 2
