# The run directory of a production, <build>/run/<name>: the shared assets
# linked in, a track file for every track the production registers (keyed
# from its timeline), and for a playable production (every scene of its list
# part of the program) the data.tlx of an archive-write run of pack_data (which needs a
# display: tools/with-display.sh starts a virtual one when DISPLAY is unset).
# Laid out again after any change it depends on, it keeps every other file
# there: the program writes the user's recordings and soundtracks into it,
# and a build with the sync-tracker client its saved tracks, which the next
# layout, or this build's looks once the archive is packed, move aside as
# they were. The script writes the stamp itself, after its last look at the
# track folder: nothing that takes time comes after that look.
#
# Every build of the run directory, whether it lays it out again or not,
# then looks at the track folder once more (the target's own command, which
# runs once the stamp is made, never beside the script): a save that ended
# after the last build's last look is kept by this build even when nothing
# else changed, as that look's line said. This look says nothing when it
# finds nothing new.
#
# The targets synctimeline and pack_data make it; a test takes this file
# with stand-ins for them.
file(GLOB_RECURSE zembla_assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
function(zembla_run_dir name)
  set(run ${CMAKE_BINARY_DIR}/run/${name})
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  add_custom_command(
    OUTPUT ${run}.stamp
    COMMAND ${here}/make_run_dir.sh ${CMAKE_SOURCE_DIR} ${run} ${name}
            $<TARGET_FILE:synctimeline> $<TARGET_FILE:pack_data> ${run}.stamp
    DEPENDS ${zembla_assets} synctimeline pack_data ${here}/make_run_dir.sh ${here}/with-display.sh
    COMMENT "Run directory of ${name}"
    VERBATIM)
  # Ninja shows a line for every step it runs, this one too: a readable one
  # (in place of its "no work to do"). Make shows none for it.
  set(comment)
  if(CMAKE_GENERATOR MATCHES "Ninja")
    set(comment COMMENT "Track folder of ${name}")
  endif()
  add_custom_target(run_dir_${name} ALL
    COMMAND $<TARGET_FILE:synctimeline> keep-saves --quiet ${run}
    DEPENDS ${run}.stamp
    ${comment}
    VERBATIM)
endfunction()
