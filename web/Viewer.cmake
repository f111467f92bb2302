# The browser viewer, built beside the native game when emscripten is
# installed (./run-tests installs it; ./play does not need it): the engine
# module from the web build (web/WebBuild.cmake, a build folder of its own
# under build/web/engine, configured with emcmake), the page's scripts, and the
# pack of the play screens, and for the game played in the browser its page
# (web/game, with web/shared that both pages use) and the whole pack, each
# with a gzip copy made here for the server to send as it is. Everything lands in <build>/server/viewers/<rules>/, the
# folder the score server serves the viewer of that rules version from.
find_program(EMCMAKE emcmake)
find_program(GZIP gzip)
find_package(Python3 COMPONENTS Interpreter)
if(NOT EMCMAKE OR NOT GZIP OR NOT Python3_FOUND)
  message(STATUS "The browser viewer is not built: emscripten (emcmake), gzip or Python 3 is missing")
  return()
endif()

file(STRINGS ${CMAKE_SOURCE_DIR}/game/Rules.h rules_line REGEX "GameRulesVersion = [0-9]+")
string(REGEX MATCH "= *([0-9]+)" rules_match "${rules_line}")
set(ZEPHYRION_RULES ${CMAKE_MATCH_1})
set(WEB_ENGINE_DIR ${CMAKE_BINARY_DIR}/web/engine)
set(VIEWER_DIR ${CMAKE_BINARY_DIR}/server/viewers/${ZEPHYRION_RULES})

file(GLOB_RECURSE web_engine_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/*.cpp ${CMAKE_SOURCE_DIR}/platform/*.h
  ${CMAKE_SOURCE_DIR}/graphics/*.cpp ${CMAKE_SOURCE_DIR}/graphics/*.h
  ${CMAKE_SOURCE_DIR}/services/*.cpp ${CMAKE_SOURCE_DIR}/services/*.h
  ${CMAKE_SOURCE_DIR}/game/*.cpp ${CMAKE_SOURCE_DIR}/game/*.h
  ${CMAKE_SOURCE_DIR}/record/*.cpp ${CMAKE_SOURCE_DIR}/record/*.h
  ${CMAKE_SOURCE_DIR}/replay/*.cpp ${CMAKE_SOURCE_DIR}/replay/*.h
  ${CMAKE_SOURCE_DIR}/main/*.cpp ${CMAKE_SOURCE_DIR}/main/*.h
  ${CMAKE_SOURCE_DIR}/web/*.cpp ${CMAKE_SOURCE_DIR}/web/*.h ${CMAKE_SOURCE_DIR}/web/WebBuild.cmake)
set(launcher "")
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
# Emscripten's tools run on the system's Node.js, which finds Debian's
# JavaScript modules through NODE_PATH.
set(WEB_NODE_ENV ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
add_custom_command(
  OUTPUT ${WEB_ENGINE_DIR}/viewer/zephyrion-engine.js ${WEB_ENGINE_DIR}/viewer/zephyrion-engine.wasm
    ${WEB_ENGINE_DIR}/viewer/zephyrion-game.js ${WEB_ENGINE_DIR}/viewer/zephyrion-game.wasm
  COMMAND ${WEB_NODE_ENV} ${EMCMAKE} ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${WEB_ENGINE_DIR} -G Ninja
    -DCMAKE_BUILD_TYPE=Release -DZEPHYRION_GLYPH_SHEET_CPP=${CMAKE_BINARY_DIR}/web/GlyphSheet.cpp
    -DZEPHYRION_WAVES_CPP=${CMAKE_BINARY_DIR}/tools/sound/Waves.cpp
    -DZEPHYRION_MUSIC_PASSES_CPP=${CMAKE_BINARY_DIR}/web/MusicPasses.cpp ${launcher}
    > ${CMAKE_BINARY_DIR}/web/engine-configure.log
  COMMAND ${WEB_NODE_ENV} ${CMAKE_COMMAND} --build ${WEB_ENGINE_DIR}
  DEPENDS ${web_engine_sources} ${CMAKE_BINARY_DIR}/web/GlyphSheet.cpp ${CMAKE_BINARY_DIR}/tools/sound/Waves.cpp
    ${CMAKE_BINARY_DIR}/web/MusicPasses.cpp
  COMMENT "Building the viewer's engine and the game for the browser (em++)"
  VERBATIM)

# One pass of each module, as the page plays it, for the game's module (the
# renderings are made below).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web/MusicPasses.cpp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/music_passes.py ${CMAKE_BINARY_DIR}/web/MusicPasses.cpp
    ${CMAKE_BINARY_DIR}/web/music-1.wav ${CMAKE_BINARY_DIR}/web/music-2.wav
  DEPENDS ${CMAKE_BINARY_DIR}/web/sounds/music-1.ogg ${CMAKE_BINARY_DIR}/web/sounds/music-2.ogg
    ${CMAKE_SOURCE_DIR}/web/music_passes.py
  VERBATIM)

# The sound effects as WAVE files, for the page to play.
add_executable(zephyrion-web-waves ${CMAKE_SOURCE_DIR}/web/WaveFiles.cpp)
target_link_libraries(zephyrion-web-waves PRIVATE zephyrion_waves)
target_include_directories(zephyrion-web-waves PRIVATE ${CMAKE_SOURCE_DIR})
set(WEB_SOUNDS ${CMAKE_BINARY_DIR}/web/sounds)
add_custom_command(OUTPUT ${WEB_SOUNDS}/effect-0.wav
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_SOUNDS}
  COMMAND zephyrion-web-waves ${WEB_SOUNDS}
  DEPENDS zephyrion-web-waves)

# The two music modules, one pass each as the game plays them, in Ogg Vorbis
# (sox -R: the same file on every run).
add_executable(zephyrion-web-music ${CMAKE_SOURCE_DIR}/web/MusicFiles.cpp)
target_link_libraries(zephyrion-web-music PRIVATE zephyrion_platform_sdl)
target_include_directories(zephyrion-web-music PRIVATE ${CMAKE_SOURCE_DIR})
find_program(SOX sox REQUIRED)
foreach(module 1 2)
  add_custom_command(OUTPUT ${WEB_SOUNDS}/music-${module}.ogg
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_SOUNDS}
    COMMAND zephyrion-web-music ${CMAKE_BINARY_DIR}/sound/${module}.xm ${CMAKE_BINARY_DIR}/web/music-${module}.wav
    COMMAND ${SOX} -R ${CMAKE_BINARY_DIR}/web/music-${module}.wav -C 1 ${WEB_SOUNDS}/music-${module}.ogg
    DEPENDS zephyrion-web-music ${CMAKE_BINARY_DIR}/sound/${module}.xm
    COMMENT "Rendering music module ${module} for the browser viewer"
    VERBATIM)
endforeach()

file(GLOB viewer_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/viewer/* ${CMAKE_SOURCE_DIR}/web/shared/*
  ${CMAKE_SOURCE_DIR}/web/game/*)
add_custom_command(
  OUTPUT ${VIEWER_DIR}/stamp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/stage_viewer.py ${VIEWER_DIR} ${ZEPHYRION_RULES}
    ${CMAKE_BINARY_DIR}/Data/Data.pp ${WEB_ENGINE_DIR}/viewer ${CMAKE_SOURCE_DIR}/web/viewer ${WEB_SOUNDS}
    ${CMAKE_SOURCE_DIR}/web/shared ${CMAKE_SOURCE_DIR}/web/game
  DEPENDS ${WEB_SOUNDS}/effect-0.wav ${WEB_SOUNDS}/music-1.ogg ${WEB_SOUNDS}/music-2.ogg ${WEB_ENGINE_DIR}/viewer/zephyrion-engine.js ${WEB_ENGINE_DIR}/viewer/zephyrion-engine.wasm
    ${WEB_ENGINE_DIR}/viewer/zephyrion-game.js ${WEB_ENGINE_DIR}/viewer/zephyrion-game.wasm ${viewer_files} ${CMAKE_SOURCE_DIR}/web/stage_viewer.py zephyrion_assets
  COMMENT "Staging the browser viewer for rules ${ZEPHYRION_RULES}"
  VERBATIM)
add_custom_target(zephyrion_viewer ALL DEPENDS ${VIEWER_DIR}/stamp)
add_dependencies(zephyrion_viewer zephyrion_glyph_sheet zephyrion_waves)
set(ZEPHYRION_VIEWER_BUILT ON)
