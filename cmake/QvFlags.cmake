# Compiler and linker settings shared by every target of the project.

# The game's deterministic maths replace the standard ones in everything linked
# into the program; stop the compiler from folding or fusing calls to them.
set(QV_DETMATH_FUNCS sinf cosf tanf atanf atan2f acosf asinf powf)
set(QV_COMMON_FLAGS
    -msse2 -mfpmath=sse -ffp-contract=off -fno-omit-frame-pointer
    -fno-pie -Wall -Wextra)
foreach(fn ${QV_DETMATH_FUNCS})
    list(APPEND QV_COMMON_FLAGS -fno-builtin-${fn})
endforeach()

set(QV_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/gamestate.ld)

if(QV_SANITIZE)
    list(APPEND QV_COMMON_FLAGS -fsanitize=address,undefined)
endif()

function(qv_apply_flags target)
    target_compile_options(${target} PRIVATE ${QV_COMMON_FLAGS})
    # SDL.h would pull in every x86 intrinsic header; the few units that use
    # intrinsics include the one they need. Parsing them made up half of
    # each SDL unit's compile time.
    target_compile_definitions(${target} PRIVATE _FILE_OFFSET_BITS=64 _GNU_SOURCE SDL_DISABLE_IMMINTRIN_H)
endfunction()

# Link an executable the way the program is linked: non-PIE with its image at
# 0x10000000 (smaller values are console segment addresses), and the game
# library's data gathered into the rollback spans.
function(qv_link_program target)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,qv_game,qv_audio,qv_port>")
    target_link_options(${target} PRIVATE
        -no-pie -Wl,-Ttext-segment=0x10000000 -Wl,-T,${QV_LINKER_SCRIPT})
    # Hybrid-GPU drivers read these two from the program's dynamic symbols;
    # -u keeps the window manager linked in even when nothing else asks.
    target_link_options(${target} PRIVATE
        -Wl,-u,NvOptimusEnablement -Wl,-u,AmdPowerXpressRequestHighPerformance
        -Wl,--export-dynamic-symbol=NvOptimusEnablement
        -Wl,--export-dynamic-symbol=AmdPowerXpressRequestHighPerformance)
    if(QV_SANITIZE)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QV_LINKER_SCRIPT})
endfunction()
