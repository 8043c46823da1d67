#pragma once

#include "foundation/MessageThreadPoster.h"
#include "platform/RegularFileInputStream.h"
#include "ui/framework/FontLabelLookAndFeel.h"
#include "ui/framework/ValueTreeImageButton.h"
#include "ui/library/MetadataContentBase.h"

/** The metadata editor: the full-height sheet in which the user edits the
    title, artist, description, tags and cover of a local, editable preset or
    song. Edits go into a copy of the item through one undo manager; Save
    writes the copy to the item's file and puts it into the library and its
    location index, closing without Save puts the copy back as it was. */
class MetadataEditorDialogContent : public MetadataContentBase, private juce::Timer
{
public:
    static constexpr const char* dialogViewName = editorDialogName;

    /** Fills the text editors' background with rounded corners; no outline. */
    class EditorLNF : public FontLabelLookAndFeel
    {
    public:
        void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
        void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    };

    /** A text field bound to one property of a tree: the text reaches the
        tree through the undo manager 500 ms after the last keystroke, and the
        field follows changes of the property. */
    class AutoUpdatingEditor : public juce::TextEditor, private juce::Timer, private juce::Value::Listener
    {
    public:
        AutoUpdatingEditor (const juce::ValueTree& tree, const juce::Identifier& property,
                            juce::UndoManager& undoManager);
        ~AutoUpdatingEditor() override;

        /** Writes the text into the property now (the timer's step). */
        void timerCallback() override;

    private:
        void valueChanged (juce::Value&) override;

        juce::ValueTree tree;
        juce::Value value;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoUpdatingEditor)
    };

    /** The byte limit of title and artist. */
    static constexpr int maxNameBytes = 62;

    MetadataEditorDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewPropertiesTree,
                                 const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);
    ~MetadataEditorDialogContent() override;

    /** Title from the copy's name, cover from the copy's picture. */
    void update();

    void resizedDerived() override;
    void onClose() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Enables Save exactly when the copy has a name and an artist. */
    void timerCallback() override;

    /** Something was written into the copy since it was opened or saved. */
    bool isDirty() const { return undoManager.canUndo() || coverPicked; }

    /** Writes the copy to the item's file, then (only when that worked)
        updates the index and the library and closes; a failure is shown and
        keeps the editor open with its edits. Without a title or an artist
        nothing is written and the editor stays open. */
    void save();

    /** Reads the file Save wrote back, for the index's fingerprint; false
        when the read fails. Replaced by tests, which cannot otherwise make
        a file they could write unreadable. */
    std::function<bool (const juce::File&, juce::MemoryBlock&)> readSavedFile =
        [] (const juce::File& file, juce::MemoryBlock& bytes)
    { return RegularFileInputStream::readWhole (file, bytes); };

    /** The field bound to a property of the copy; nullptr when none. */
    AutoUpdatingEditor* getField (const juce::Identifier& property) const;

    /** The shared content folder (the factory's items and their covers). */
    static juce::File getContentFolder();

    /** True for a file below the shared or the user's content folder, the
        only places Save writes to, with its links and its folders' links
        followed. */
    static bool isInContentFolder (const juce::File& file);

    FontLabelLookAndFeel titleLookAndFeel;
    EditorLNF editorLookAndFeel;
    juce::Label titleLabel;
    juce::Viewport fieldsViewport;
    juce::Component fieldsHolder;
    juce::TextButton saveButton;
    juce::OwnedArray<juce::Component> fieldComponents;
    int contentHeight = 0;
    ValueTreeImageButton* coverButton = nullptr;
    juce::FlexBox fieldsLayout;
    juce::ValueTree entrySnapshot;
    juce::UndoManager undoManager { 30000, 30 };

private:
    void addHeading (const juce::String& text);
    void addEditor (const juce::Identifier& property, bool limitLength, int lines);
    void openCoverPicker();
    juce::Result writeCopy (juce::File& writtenFile);
    void showSaveError (const juce::String& message);
    bool hasNameAndArtist() const;

    int focusOrder = 1;
    bool coverPicked = false;
    juce::Uuid itemUuid;
    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetadataEditorDialogContent)
};
