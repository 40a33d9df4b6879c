// Copies of the product in plug-in folders of a temporary tree, loaded by
// path as a host loads them; every copy is unloaded and the tree removed
// after the test.
#pragma once

#include "host/HostStandIn.h"
#include "support/SharedInstall.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class InstalledCopies : public ::testing::Test {
protected:
    explicit InstalledCopies(const wchar_t* Prefix) : FPrefix(Prefix) {}
    void SetUp() override
    {
        Root = host::TempFolder(FPrefix);
        ASSERT_FALSE(Root.empty());
    }
    void TearDown() override
    {
        Libraries.clear();
        host::RemoveTree(Root);
    }

    // Loads a fresh copy of the library from Root\Folder, so that its
    // start-ups run again.
    host::PlugLibrary& Load(const std::wstring& Folder)
    {
        const std::wstring Path = host::InstallLibrary(Root + Folder);
        EXPECT_FALSE(Path.empty()) << "cannot install into " << host::Narrow(Folder);
        Libraries.push_back(std::make_unique<host::PlugLibrary>(Path));
        EXPECT_TRUE(Libraries.back()->Loaded()) << "load error " << Libraries.back()->Error();
        return *Libraries.back();
    }

    std::wstring Root;
    std::vector<std::unique_ptr<host::PlugLibrary>> Libraries;

private:
    const wchar_t* FPrefix;
};
