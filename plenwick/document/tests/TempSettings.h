// A test fixture whose settings live in a temporary INI file of its own.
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
        doc_settings::SetStoreFile(m_dir.filePath("settings.ini"));
    }
    void TearDown() override { doc_settings::SetStoreFile(QString()); }
    QTemporaryDir m_dir;
};
