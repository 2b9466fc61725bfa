// A test fixture whose settings live in a private registry store in a temporary folder.
#pragma once

#include "plenwick/document/DocumentSettingsInternal.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

class TempSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        doc_settings::SetStoreFolder(m_dir.path());
    }
    void TearDown() override { doc_settings::SetStoreFolder(QString()); }
    QTemporaryDir m_dir;
};
