#pragma once
// The settings window a document format (RTF, workbook) shows before it
// writes, answered as the teacher answers it.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "docexport/deDocDlg.h"
#include "platform/gui/Forms.h"

// Clicks OK in a document format's settings window when it shows, looking
// every 50 ms for `turns` more turns; "Open After Create" is unticked
// first, as no program opens files on the test's desktop.
inline void ClickDocumentSettingsOk(int turns) {
    QTimer::singleShot(50, [turns] {
        auto* settings = dynamic_cast<TdeDocumentDlg*>(Screen->ActiveForm());
        if (settings) {
            settings->OpenAfterCreateCheck->SetChecked(false);
            QTest::mouseClick(settings->OKBtn->Widget(), Qt::LeftButton);
        } else if (turns > 0) {
            ClickDocumentSettingsOk(turns - 1);
        } else {
            ADD_FAILURE() << "the format's settings window did not show";
        }
    });
}
