# bench_players: our player's offline render speed, next to libxmp's and
# libopenmpt's when their development packages (libxmp-dev, libopenmpt-dev)
# are installed; without them it measures ours alone. bench/compare_players.sh
# runs it and prints the table.
add_executable(bench_players ${CMAKE_CURRENT_SOURCE_DIR}/players/render_speed.cpp)
target_link_libraries(bench_players PRIVATE quintavell_player quintavell_platform benchmark::benchmark)
quintavell_warnings(bench_players)

if(PkgConfig_FOUND)
  pkg_check_modules(PEER_PLAYERS QUIET IMPORTED_TARGET libxmp libopenmpt)
endif()
if(PEER_PLAYERS_FOUND)
  target_link_libraries(bench_players PRIVATE PkgConfig::PEER_PLAYERS)
  target_compile_definitions(bench_players PRIVATE QUINTAVELL_HAVE_PEERS=1)
else()
  target_compile_definitions(bench_players PRIVATE QUINTAVELL_HAVE_PEERS=0)
endif()
