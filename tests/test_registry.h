// Tests registered from constant records.
//
// The test framework registers each TEST and TEST_F from a static
// initialiser of its own: a few dozen instructions apiece, different for
// every test, all run once as the program starts. Under the emulator every
// one of them is translated before it runs, and with some three thousand
// tests that was a third of the start of each test process, paid again by
// every process of the per-process run. Here each test leaves a constant
// record instead, and a pointer to it in the section `qv_test_list`; one
// loop (test_registry.cpp) registers them all before main, ordered by file
// and line. What a test is and does is unchanged: the same class, body,
// suite hooks and fixture identity as the framework's own macro gives it.
// Parameterised tests keep the framework's registration.
//
// This header is part of the test program's precompiled header, after the
// framework's, so every test unit sees the macro below.
#pragma once

#include <gtest/gtest.h>

namespace qvtest {

struct TestRecord {
    const char *suite;
    const char *name;
    const char *file;
    int line;
    ::testing::internal::TypeId (*fixtureId)();
    ::testing::internal::SetUpTestSuiteFunc (*setUpSuite)(const char *file, int line);
    ::testing::internal::TearDownTestSuiteFunc (*tearDownSuite)(const char *file, int line);
    ::testing::Test *(*make)();
};

}  // namespace qvtest

#undef GTEST_TEST_
#define GTEST_TEST_(test_suite_name, test_name, parent_class, parent_id)                                   \
    static_assert(sizeof(GTEST_STRINGIFY_(test_suite_name)) > 1, "test_suite_name must not be empty");      \
    static_assert(sizeof(GTEST_STRINGIFY_(test_name)) > 1, "test_name must not be empty");                  \
    class GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) : public parent_class {                        \
    public:                                                                                                 \
        GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)() = default;                                     \
        ~GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)() override = default;                           \
        GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)                                                  \
        (const GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) &) = delete;                              \
        GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) &operator=(                                      \
            const GTEST_TEST_CLASS_NAME_(test_suite_name, test_name) &) = delete;                           \
        static ::testing::Test *qvMake() { return new GTEST_TEST_CLASS_NAME_(test_suite_name, test_name); } \
                                                                                                            \
    private:                                                                                                \
        void TestBody() override;                                                                           \
    };                                                                                                      \
    [[maybe_unused]] constexpr ::qvtest::TestRecord GTEST_CONCAT_TOKEN_(                                    \
        qvRecord_, GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)) = {                                  \
        #test_suite_name,                                                                                   \
        #test_name,                                                                                         \
        __FILE__,                                                                                           \
        __LINE__,                                                                                           \
        +[]() -> ::testing::internal::TypeId { return (parent_id); },                                       \
        &::testing::internal::SuiteApiResolver<parent_class>::GetSetUpCaseOrSuite,                          \
        &::testing::internal::SuiteApiResolver<parent_class>::GetTearDownCaseOrSuite,                       \
        &GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)::qvMake,                                        \
    };                                                                                                      \
    [[gnu::used, gnu::section("qv_test_list")]] constexpr const ::qvtest::TestRecord *GTEST_CONCAT_TOKEN_( \
        qvRecordAt_, GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)) =                                  \
        &GTEST_CONCAT_TOKEN_(qvRecord_, GTEST_TEST_CLASS_NAME_(test_suite_name, test_name));                \
    void GTEST_TEST_CLASS_NAME_(test_suite_name, test_name)::TestBody()
