# The web build (cmake --preset web, with emcmake): the game's layers that
# play a record, compiled to WebAssembly, and the viewer's engine module.
# Nothing of SDL, the fonts, the mixer or libcurl: platform/web stands in.
# ZEPHYRION_GLYPH_SHEET_CPP names the glyph sheet the native build draws
# (build/web/GlyphSheet.cpp, target zephyrion_glyph_sheet).
set(ZEPHYRION_GLYPH_SHEET_CPP "${CMAKE_SOURCE_DIR}/build/web/GlyphSheet.cpp" CACHE FILEPATH
  "The glyph sheet drawn by the native build's zephyrion-glyphs")
if(NOT EXISTS "${ZEPHYRION_GLYPH_SHEET_CPP}")
  message(FATAL_ERROR "The web build needs the glyph sheet drawn by the native build: "
    "build the native target zephyrion_glyph_sheet first, or set ZEPHYRION_GLYPH_SHEET_CPP")
endif()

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
target_compile_definitions(zephyrion_services PRIVATE ZEPHYRION_SCORE_SERVER="" ZEPHYRION_WEBSITE="")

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
