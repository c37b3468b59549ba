# Read by ctest after the discovered tests: the tests that bind the LAN host
# ports 27077-27080 (the LAN transport's wire tests and the two-program room
# run) never run at the same time.
foreach(test IN LISTS qv_tests_TESTS)
    if(test MATCHES "^(LanWire|NetRoomRun)\\.")
        set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK qv_lan_ports)
    endif()
endforeach()
