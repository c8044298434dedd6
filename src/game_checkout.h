// The checkout: the game repository the launcher works on, found once at start-up and handed
// to every back-end object that reads or runs something in it. All rules for finding it, its
// known paths and the Python that runs its tools live here.
#pragma once

#include <QString>

class Checkout
{
public:
    /// The game this launcher is made for.
    static constexpr const char *kGameId = "kal1";

    /// The checkout seen from the launcher program in `programFolder`: the folder or one of
    /// its five ancestors holding games/kal1/game.toml. When none does, `found` is false and
    /// `root` is `programFolder` itself, so paths below it simply do not exist.
    static Checkout find(const QString &programFolder);
    /// The checkout at `root`, chosen by the caller (tests, tools): taken as found.
    static Checkout at(const QString &root);

    /// Absolute, with forward slashes, never empty.
    QString root() const { return m_root; }
    /// True when the marker file was found (or the root was given).
    bool found() const { return m_found; }
    QString gameId() const { return QString::fromLatin1(kGameId); }

    /// `relative` below the root.
    QString path(const QString &relative) const;
    QString gameToml() const;          // games/<id>/game.toml
    QString gameDataDir() const;       // data/<id>
    QString modsDir() const;           // data/mods
    QString modTool() const;           // tools/mods/kal_mods_cli.py
    QString pipelineScript(const QString &name) const; // tools/pipeline/<name>
    QString discIdentifier() const;    // tools/disc/identify.py
    QString portablePython() const;    // the interpreter the pipeline's "tools" stage leaves

    /// The repository folder handed to kal-session: the parent of the "engine" folder holding
    /// runtime.toml found upward from the launcher program (at most six folders), cleaned, so
    /// that it is spelled as the game and its tools print it; when none is found, the parent of
    /// the working folder.
    QString sessionRepository() const { return m_sessionRepository; }

    /// The Python that runs the checkout's tools: the portable interpreter (for the pipeline
    /// whenever it exists, for the mod tool when it is an executable file); otherwise the first
    /// of "python3", "python", "py" on the PATH whose version is 3.12 or newer for the pipeline
    /// ("python" when there is none), 3.11 or newer for the mod tool (empty when there is none).
    /// The PATH candidates are probed once per process and PATH (each at most 8 s), on first
    /// use; kal-launcher probes after its first frame, off the GUI thread.
    QString pipelinePython() const;
    QString modToolPython() const;

    /// True once the PATH probe has run in this process for the current PATH (so asking for a
    /// Python costs nothing).
    static bool pythonProbed();
    /// Runs the PATH probe now, if it has not run; safe to call from any thread.
    static void probePython();

private:
    QString m_root;
    bool m_found = false;
    QString m_sessionRepository;
};
