// The built module library as a host meets it: loaded by path, its factories found by
// their undecorated names.
#include <gtest/gtest.h>

#include "platform/Platform.h"

namespace hp = hix::platform;

TEST(ModuleExports, FactoriesResolveByName) {
    hp::LibraryHandle module = hp::LoadLibraryFile(HIX_MODULE_FILE);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(hp::FindExport(module, "CreateDlpModule"), nullptr);
    EXPECT_NE(hp::FindExport(module, "CreateDlpModuleService"), nullptr);
    EXPECT_EQ(hp::FindExport(module, "_CreateDlpModule"), nullptr);
    hp::FreeLibraryHandle(module);
}
