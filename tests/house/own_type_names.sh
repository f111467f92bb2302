#!/bin/sh
# Other libraries' types are named only by their own headers: the game never
# declares one itself ("struct _TTF_Font;", "typedef struct X X;",
# "union SDL_Event;"), since a library may rename its struct tags between
# versions (SDL2_ttf 2.24 did) and the game then stops compiling. A header
# that needs such a type includes the library's header or keeps it in its .cpp.
cd "$1" || exit 2
foreign='_?(SDL_|TTF_|Mix_|Fc|xmp_|XMP|CURL|curl_|cairo_|_cairo|_Xmp|_XDisplay|XEvent)'
hits=$(grep -rnE "^[[:space:]]*(typedef[[:space:]]+)?(struct|union|class|enum)[[:space:]]+$foreign[A-Za-z0-9_]*[[:space:]]*[;A-Za-z_]" \
  main replay game graphics services record platform 2>/dev/null)
if [ -n "$hits" ]; then
  echo "declarations of other libraries' types (include the library's header instead):"
  echo "$hits"
  exit 1
fi
echo "no source declares another library's type"
