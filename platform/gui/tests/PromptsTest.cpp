/*
 * Drives the global message, input and message-box functions through a TScriptedPrompts object,
 * which answers each prompt from a queue of scripted answers and records each request in a
 * transcript. Answers are used in order, one per prompt. A prompt with nothing queued, an answer
 * of the wrong kind or text missing its expected phrase is reported as a failure. Creating a
 * script makes it the current PromptService, and destroying it brings back the previous one, so
 * scripts nest by scope.
 */
#include <gtest/gtest.h>

#include "platform/gui/Prompts.h"

TEST(Prompts, ScriptAnswersAndTranscriptRecords) {
    TScriptedPrompts script;
    // Routing failures to ADD_FAILURE makes any unscripted or mismatched prompt fail this test
    // instead of passing silently.
    script.OnFailure = [](const std::string& m) { ADD_FAILURE() << m; };
    // The four answers are queued in the order the four prompts below arrive. Answer returns the
    // script, so the calls chain, and "exit" is a phrase the confirmation text must contain.
    script.Answer(mrYes, "exit").Answer(mrOk).AnswerInput("Smith").AnswerCancel();

    EXPECT_EQ(MessageDlg("Are you sure you want to exit?", mtConfirmation, mbYesNo), mrYes);
    ShowMessage("Error opening registry to check comm ports");
    EXPECT_EQ(InputBox("Name", "Student name:", "x"), "Smith");
    std::string v = "keep";
    // The cancel answer makes InputQuery return false and leave v as it was.
    EXPECT_FALSE(InputQuery("Name", "Again:", v));
    EXPECT_EQ(v, "keep");

    // Each transcript line is the dialog kind and the prompt text. Both input calls are recorded
    // with their prompt, not their caption.
    EXPECT_EQ(script.TranscriptText(),
              "Confirmation: Are you sure you want to exit?\n"
              "Message: Error opening registry to check comm ports\n"
              "Input: Student name:\n"
              "Input: Again:\n");
    EXPECT_EQ(script.Transcript()[0].Request.Buttons, mbYesNo);
    // MessageDlg takes no caption, so a confirmation request carries "Confirm".
    EXPECT_EQ(script.Transcript()[0].Request.Caption, "Confirm");
    // Zero pending shows that every queued answer was used.
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_TRUE(script.Failures().empty());
}

TEST(Prompts, MessageBoxFlagsMapToTypeAndButtons) {
    TScriptedPrompts script;
    // AnswerWith answers the next prompt with a callback that sees the whole request, so the
    // translated flags can be checked there.
    script.AnswerWith([](const PromptRequest& r) {
        EXPECT_EQ(r.Type, mtError);
        EXPECT_EQ(r.Buttons, mbYesNo);
        EXPECT_EQ(r.Caption, "Title");
        PromptAnswer a;
        a.Result = mrNo;
        return a;
    });
    // MB_YESNO | MB_ICONERROR arrive as mbYesNo and mtError, and the mrNo answer comes back as
    // IDNO.
    EXPECT_EQ(MessageBoxPrompt("Text", "Title", MB_YESNO | MB_ICONERROR), IDNO);
    EXPECT_EQ(script.TranscriptText(), "Error: Text\n");
}

TEST(Prompts, UnexpectedOrMismatchedPromptsFailClearly) {
    std::vector<std::string> failures;
    {
        TScriptedPrompts script;
        // Collecting the messages lets their text be checked after the script has gone.
        script.OnFailure = [&](const std::string& m) { failures.push_back(m); };
        // Nothing scripted: dismissed with the safe answer.
        EXPECT_EQ(MessageDlg("Delete everything?", mtConfirmation, mbYesNoCancel), mrCancel);
        EXPECT_EQ(MessageDlg("Overwrite?", mtConfirmation, mbYesNo), mrNo);
        // A file answer given to a message box.
        script.AnswerFile("/tmp/a.txt");
        // A file answer does not fit a message box, so the box falls back to mrOk and records the
        // "wrong kind" failure.
        EXPECT_EQ(MessageDlg("Saved.", mtInformation, {mbOK}), mrOk);
        // Text that does not contain the expected phrase still answers.
        script.Answer(mrOk, "found on COM port 3");
        // The answer is still used, but the entry is flagged Unexpected and the failure quotes the
        // missing phrase.
        MessageDlg("Veltrane machine found on COM port 4.", mtInformation, {mbOK});
        EXPECT_TRUE(script.Transcript().back().Unexpected);
        // More bytes than the input box takes, which no user could type:
        // the box is cancelled and the value kept. Two Greek letters take 4.
        script.AnswerInput("\xCE\xB1\xCE\xB2").AnswerInput("\xCE\xB1\xCE\xB2");
        std::string value = "old";
        // The last argument is a limit in bytes, so four bytes against a limit of 3 are refused
        // and recorded.
        EXPECT_FALSE(InputQuery("New Group", "Enter a new group name.", value, 3));
        EXPECT_EQ(value, "old");
        EXPECT_TRUE(InputQuery("New Group", "Enter a new group name.", value, 4));
        EXPECT_EQ(value, "\xCE\xB1\xCE\xB2");
    }
    // Five failures: two unscripted boxes, the wrong kind, the missing phrase and the oversized
    // input.
    ASSERT_EQ(failures.size(), 5u);
    EXPECT_EQ(failures[0], "Unexpected prompt: Confirmation: Delete everything?");
    EXPECT_NE(failures[2].find("wrong kind"), std::string::npos);
    EXPECT_NE(failures[3].find("found on COM port 3"), std::string::npos);
    EXPECT_NE(failures[4].find("4 bytes where the box takes 3"), std::string::npos) << failures[4];
}

TEST(Prompts, ScriptsNestAndRestoreThePreviousService) {
    TScriptedPrompts outer;
    outer.Answer(mrOk);
    {
        TScriptedPrompts inner;
        inner.Answer(mrYes);
        EXPECT_EQ(&PromptService(), &inner);
        MessageDlg("inner", mtConfirmation, mbYesNo);
    }
    // Leaving the inner scope brings back outer, which sees only the prompts made after that.
    EXPECT_EQ(&PromptService(), &outer);
    ShowMessage("outer");
    EXPECT_EQ(outer.Texts(), std::vector<std::string>{"outer"});
}
