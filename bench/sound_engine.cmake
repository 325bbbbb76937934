# The sound engine's rendering benchmark (included by bench/CMakeLists.txt).
find_package(benchmark REQUIRED)
add_executable(sound_engine_bench ${CMAKE_CURRENT_LIST_DIR}/sound_engine.cpp)
target_include_directories(sound_engine_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/sound)
target_link_libraries(sound_engine_bench PRIVATE dramor_sound_testkit dramor_pc benchmark::benchmark)
