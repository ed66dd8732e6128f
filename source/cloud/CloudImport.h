#pragma once
// Bringing cloud materials into this installation's material library, through the local library's manager.
//
// Each material keeps its place: its cloud category and every category above it are found in the local library
// by number (NodeID) and made there when missing (same number and name, under the matched parent). A material
// whose name, specification and unit the local library has already (or that came earlier in the same import) is
// not imported and goes to the duplicates file "重复材料.txt"; a material number the local library uses already
// gives way to the next free number of the same form, and a blank one is numbered like the local library numbers.
//
// The import is written in batches of BatchSize materials, one transaction each, so that a large import holds no
// lock for long; Progress is asked as it goes and may stop the run. A run that is
// stopped or fails takes back what it wrote: the materials and categories of the batches committed before are
// deleted again in one transaction (a material some document has named in the meantime stays and is counted in
// Kept), so the local library is as it was before the import. The counts say what happened.
#include <QList>
#include <QString>
#include <functional>

namespace senvara::materials {
class TLibraryMan;
class TResource;
} // namespace senvara::materials

namespace senvara::cloud {

struct TCloudImportResult {
    int Total = 0;           // materials offered
    int Imported = 0;        // materials written (and kept) in the local library
    int Duplicates = 0;      // materials the local library had already
    int Renumbered = 0;      // imported under another number than the cloud's (or a new one for a blank number)
    int CategoriesAdded = 0; // local categories made
    bool Cancelled = false;  // the user stopped the run
    bool Failed = false;     // a batch could not be written
    bool Undone = true;      // after a stop or a failure: what was written is gone again
    int Kept = 0;            // after a stop or a failure: materials that could not be taken back (named meanwhile)
    QString Error;           // why the run failed
    QString DuplicatesFile;  // the file listing the duplicates (empty when there were none)
};

class TCloudLibraryImport {
public:
    // cloud: the library the materials come from (its category table names their categories); local: the
    // library they go to.
    TCloudLibraryImport(materials::TLibraryMan &cloud, materials::TLibraryMan &local);

    // Materials written in one transaction. Fewer commits are much cheaper on an engine of one file (each commit
    // writes the pages it touched again); a batch holds its engine's write lock for well under a second.
    int BatchSize = 10000;
    // Asked every ProgressStep materials and after each batch with the materials handled so far; false stops the
    // run once the batch under way is written (and then taken back with the others).
    int ProgressStep = 1000;
    std::function<bool(int done, int total)> Progress;

    TCloudImportResult Run(const QList<materials::TResource *> &materials);

    // The message of a result.
    static QString ResultText(const TCloudImportResult &result);

private:
    materials::TLibraryMan &m_cloud;
    materials::TLibraryMan &m_local;
};

} // namespace senvara::cloud
