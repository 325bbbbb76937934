# One curve scroller frame beside the memory traffic it moves (included by bench/CMakeLists.txt).
find_package(benchmark REQUIRED)
add_executable(scenes_frame_bench ${CMAKE_CURRENT_LIST_DIR}/scenes_frame.cpp)
target_link_libraries(scenes_frame_bench PRIVATE dramor_show dramor_music dramor_host_virtual dramor_pc benchmark::benchmark)
