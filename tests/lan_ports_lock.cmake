# Read by ctest after the discovered tests: the tests that bind the LAN host
# ports 27077-27080 (the LAN transport's wire and online-room tests, the
# packet fuzzers and the two-program runs) never run at the same time. They
# take turns through a file lock as well (netTestLockLanPorts), but a test
# ctest started beside another would count its wait for the lock as its own
# time.
foreach(test IN LISTS qv_tests_TESTS)
    if(test MATCHES "^(LanWire|LanOnline|NetPacketFuzz|NetRoomRun|NetMatchRun|NetOnlineRun|NetRollbackRun)\\.")
        set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK qv_lan_ports)
    endif()
endforeach()
