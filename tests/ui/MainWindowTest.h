// SPDX-License-Identifier: MIT
#pragma once
// A test of the main window as the program shows it, the statistics window beside it, drawn
// numbers from a fixed seed (under some clock seeds a long automatic run never reaches a top
// win).
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "ErrorHandler.h"
#include "HotImage.h"
#include "Unit1.h"
#include "Unit2.h"

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form = std::make_unique<TForm1>();
        form2 = new TForm2(form.get());
        form2->setAttribute(Qt::WA_QuitOnClose, false);
        form->SetForm2(form2);
        form->Game().Rng().Seed(kSeed);
        form->ShowAtStart(); // as the program starts it: active also without a window manager
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        table = W<vostrel::THotImage>("HotImage1");
    }
    void TearDown() override {
        form.reset();
        ErrorBox::SetRecorder({});
    }

    template <class T> T* W(const char* name) const {
        T* widget = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    static constexpr std::uint64_t kSeed = 20261218;
    std::unique_ptr<TForm1> form;
    TForm2* form2 = nullptr;
    vostrel::THotImage* table = nullptr;
};
