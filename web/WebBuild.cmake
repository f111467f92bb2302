# The web build (cmake --preset web, with emcmake): the game's layers
# compiled to WebAssembly, the viewer's engine module (zephyrion-engine) and
# the whole game's (zephyrion-game). Nothing of SDL, the fonts, the mixer or
# libcurl: platform/web stands in. Three sources come from the native build:
# ZEPHYRION_GLYPH_SHEET_CPP, the glyph sheet (build/web/GlyphSheet.cpp, target
# zephyrion_glyph_sheet); ZEPHYRION_WAVES_CPP, the sound effects
# (build/tools/sound/Waves.cpp); ZEPHYRION_MUSIC_PASSES_CPP, the length of one
# pass of each music module as the page plays it (build/web/MusicPasses.cpp,
# written with the viewer's music).
set(ZEPHYRION_GLYPH_SHEET_CPP "${CMAKE_SOURCE_DIR}/build/web/GlyphSheet.cpp" CACHE FILEPATH
  "The glyph sheet drawn by the native build's zephyrion-glyphs")
if(NOT EXISTS "${ZEPHYRION_GLYPH_SHEET_CPP}")
  message(FATAL_ERROR "The web build needs the glyph sheet drawn by the native build: "
    "build the native target zephyrion_glyph_sheet first, or set ZEPHYRION_GLYPH_SHEET_CPP")
endif()

set(ZEPHYRION_WAVES_CPP "${CMAKE_SOURCE_DIR}/build/tools/sound/Waves.cpp" CACHE FILEPATH
  "The sound effects the native build synthesizes")
set(ZEPHYRION_MUSIC_PASSES_CPP "${CMAKE_SOURCE_DIR}/build/web/MusicPasses.cpp" CACHE FILEPATH
  "The music modules' pass lengths the native build measures")

file(GLOB web_platform CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp ${CMAKE_SOURCE_DIR}/platform/web/*.cpp)
add_library(zephyrion_platform STATIC ${web_platform})
target_include_directories(zephyrion_platform PUBLIC ${CMAKE_SOURCE_DIR})
add_library(zephyrion_record STATIC ${CMAKE_SOURCE_DIR}/record/GameRecord.cpp ${CMAKE_SOURCE_DIR}/record/Recorder.cpp)
target_link_libraries(zephyrion_record PUBLIC zephyrion_platform)
set(layer_below zephyrion_platform)
foreach(layer graphics services game replay)
  file(GLOB layer_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${layer}/*.cpp)
  list(REMOVE_ITEM layer_sources ${CMAKE_SOURCE_DIR}/replay/ReplayMain.cpp)
  add_library(zephyrion_${layer} STATIC ${layer_sources})
  target_link_libraries(zephyrion_${layer} PUBLIC ${layer_below})
  set(layer_below zephyrion_${layer})
endforeach()
target_link_libraries(zephyrion_services PUBLIC zephyrion_record)
target_link_libraries(zephyrion_replay PUBLIC zephyrion_record)
# The score server is the page's own origin: its paths go from the root.
target_compile_definitions(zephyrion_services PRIVATE ZEPHYRION_SCORE_SERVER="" ZEPHYRION_WEBSITE="/")

set(engine_exports _malloc _free _zv_alloc _zv_free _zv_message _zv_rules _zv_load_pack _zv_open _zv_run
  _zv_seek _zv_index _zv_where _zv_play_to_end _zv_rgba _zv_frame_hash _zv_sound _zv_sound_count
  _zv_sound_events _zv_sound_clear _zv_maths_count _zv_maths)
list(JOIN engine_exports "," engine_exports_list)
add_executable(zephyrion-engine ${CMAKE_SOURCE_DIR}/web/WebEngine.cpp ${CMAKE_SOURCE_DIR}/web/RulesMaths.cpp
  ${ZEPHYRION_GLYPH_SHEET_CPP})
target_link_libraries(zephyrion-engine PRIVATE zephyrion_replay)
# One module for the viewer's worker and for Node (the determinism tests):
# no file system, memory that grows, exceptions left off (the default of
# this compiler: the engine checks instead of throwing).
target_link_options(zephyrion-engine PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=ZephyrionEngine
  -sENVIRONMENT=web,worker,node -sFILESYSTEM=0 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  "-sEXPORTED_FUNCTIONS=${engine_exports_list}")
set_target_properties(zephyrion-engine PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/viewer)

# The whole game: the shell (main/) and every layer on the browser's platform.
if(NOT EXISTS "${ZEPHYRION_WAVES_CPP}" OR NOT EXISTS "${ZEPHYRION_MUSIC_PASSES_CPP}")
  message(STATUS "The game module is not built: the native build's ${ZEPHYRION_WAVES_CPP} or "
    "${ZEPHYRION_MUSIC_PASSES_CPP} is missing")
  return()
endif()
file(GLOB main_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/main/*.cpp)
list(REMOVE_ITEM main_sources ${CMAKE_SOURCE_DIR}/main/Program.cpp)
add_library(zephyrion_main STATIC ${main_sources})
target_link_libraries(zephyrion_main PUBLIC zephyrion_replay)
target_compile_definitions(zephyrion_main PRIVATE ZEPHYRION_VERSION="${PROJECT_VERSION}")
add_library(zephyrion_waves STATIC ${ZEPHYRION_WAVES_CPP})
target_include_directories(zephyrion_waves PRIVATE ${CMAKE_SOURCE_DIR})

set(game_exports _malloc _free _zg_alloc _zg_free _zg_message _zg_rules _zg_add_file _zg_start _zg_key _zg_pointer
  _zg_button _zg_pad _zg_active _zg_restore _zg_step _zg_set_clock _zg_facts _zg_frame_hash _zg_record_size
  _zg_record)
list(JOIN game_exports "," game_exports_list)
add_executable(zephyrion-game ${CMAKE_SOURCE_DIR}/web/GameModule.cpp ${CMAKE_SOURCE_DIR}/web/GameSession.cpp
  ${ZEPHYRION_GLYPH_SHEET_CPP} ${ZEPHYRION_MUSIC_PASSES_CPP})
target_link_libraries(zephyrion-game PRIVATE zephyrion_main zephyrion_waves)
# One module for the game's worker and for Node (the tests), as the
# engine's: no file system (the files are the worker's), memory that grows.
target_link_options(zephyrion-game PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=ZephyrionGame
  -sENVIRONMENT=web,worker,node -sFILESYSTEM=0 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  "-sEXPORTED_FUNCTIONS=${game_exports_list}" "-sEXPORTED_RUNTIME_METHODS=UTF8ToString")
set_target_properties(zephyrion-game PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/viewer)
