#pragma once
// A test with its own temporary directory and a logger that keeps the module's lines; the lines
// are printed when the test fails.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include <QTemporaryDir>

#include "FakeLogger.h"
#include "core/Log.h"

namespace testsupport {

class LoggedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        korvel::logger::LOG::setLogger(m_logger);
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const auto& t : m_logger->texts())
                std::cerr << "log: " << t << "\n";
        korvel::logger::LOG::setLogger({});
    }

    QTemporaryDir m_tmp;
    std::shared_ptr<sim::FakeLogger> m_logger = std::make_shared<sim::FakeLogger>();
};

}  // namespace testsupport
