// Models on the real ROM path: the test cartridge's tables applied over a
// private set of banks, the animation segments converted, and a rebased copy
// of the animation table of the test's own (the game's copy is made once per
// run). Process state that the tests change is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "game/model/anim.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "testcart_models.h"

#include <functional>
#include <string>
#include <vector>

class ModelCart : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The header records the game's static tables would hold.
    static ModelFileHeader bodyHeader(void);
    static ModelFileHeader headHeader(void);
    // A stage load's worth: bank 4 emptied.
    static void newStage(void);
    // Loads and numbers a model (its log kept out of the test's output).
    static void load(ModelFileHeader *h, const char *name);
    // The record at a table offset of the test's rebased table.
    static ModelAnimation *anim(uint32_t offset);
    // What fn writes to standard output and standard error.
    static std::string logOf(const std::function<void()> &fn);
    // The node of the loaded tree reached by a pre-order walk that follows
    // the links as they stand, with the given kind (the n-th such).
    static ModelNode *findKind(ModelFileHeader *h, int kind, int nth = 0);
    // Loads the cartridge body and works out its instance's matrices (three)
    // for a view from 500 units in front of the root, looking down -z.
    static void poseBody(ModelFileHeader *body, Model *model, u32 *words, Mtxf *base, Mtxf *mtx,
                         ModelRenderData *ctx);

private:
    TestBanks banks;
    AnimFrameScratch *savedScratch = nullptr;
};
