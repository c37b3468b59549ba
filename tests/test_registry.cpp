// Registers the tests' constant records (see test_registry.h) with the test
// framework, once, before main.
#include "test_registry.h"

#include <algorithm>
#include <string.h>
#include <vector>

extern "C" const qvtest::TestRecord *const __start_qv_test_list[];
extern "C" const qvtest::TestRecord *const __stop_qv_test_list[];

namespace {

class RecordFactory : public ::testing::internal::TestFactoryBase {
public:
    explicit RecordFactory(const qvtest::TestRecord *r) : r_(r) {}
    ::testing::Test *CreateTest() override { return r_->make(); }

private:
    const qvtest::TestRecord *r_;
};

bool registerAll() {
    std::vector<const qvtest::TestRecord *> all(__start_qv_test_list, __stop_qv_test_list);
    // The order the framework's own registration gave within a file; files
    // in name order, whatever the order the linker laid them out in.
    std::stable_sort(all.begin(), all.end(), [](const qvtest::TestRecord *a, const qvtest::TestRecord *b) {
        int c = strcmp(a->file, b->file);
        return c != 0 ? c < 0 : a->line < b->line;
    });
    for (const qvtest::TestRecord *r : all)
        ::testing::internal::MakeAndRegisterTestInfo(r->suite, r->name, nullptr, nullptr,
                                                     ::testing::internal::CodeLocation(r->file, r->line),
                                                     r->fixtureId(), r->setUpSuite(r->file, r->line),
                                                     r->tearDownSuite(r->file, r->line), new RecordFactory(r));
    return true;
}

const bool registered = registerAll();

}  // namespace
