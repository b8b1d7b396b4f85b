/*
 * Tests ShareImage::handle, which takes a request map holding Base64 PNG text and, after checking
 * it, either writes the bytes to the path the surface's save dialog returns or puts them in a
 * ShareFolder and offers that file at an anchor rectangle. FakeSurface records each proposed name
 * and offer and answers the dialog synchronously, so every reply is collected before handle
 * returns. Separate tests pin down the fileName and anchor helpers and the ShareFolder rules:
 * owner-only mode, one picture kept at a time, and refusal of links, non-folders and folders of
 * another user.
 */
#include "ShareImage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

class FakeSurface : public ShareSurface {
public:
    bool window = true;
    std::optional<QString> location; // what the save dialog answers
    // Names handed to the save dialog, in call order; stays empty when a request never reaches
    // saving.
    std::vector<QString> proposed;
    // File path and anchor of each share offer; its size shows whether a request ended in sharing
    // rather than saving.
    std::vector<std::pair<QString, QRectF>> offered;

    bool inWindow() const override { return window; }
    QRectF bounds() const override { return {0, 0, 800, 600}; }
    void chooseSaveLocation(const QString& name, std::function<void(std::optional<QString>)> chosen) override
    {
        proposed.push_back(name);
        // Answers at once, on the caller's stack, which is what lets ShareImageTest::handle see
        // every reply synchronously.
        chosen(location);
    }
    void offer(const QString& file, const QRectF& anchor) override { offered.emplace_back(file, anchor); }
};

QByteArray pngBytes()
{
    // Begins with ShareImage::pngSignature, so it passes the PNG check while the rest is arbitrary
    // text.
    return ShareImage::pngSignature() + QByteArray("rest of the picture");
}

QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

class ShareImageTest : public ::testing::Test {
protected:
    // Returns only the replies the callback received during the call; a reply delivered later
    // would be missed.
    std::vector<ShareImage::Reply> handle(const QVariantMap& request, ShareSurface* surface)
    {
        std::vector<ShareImage::Reply> replies;
        ShareImage::handle(request, surface, folder, [&](const ShareImage::Reply& reply) { replies.push_back(reply); });
        return replies;
    }

    QTemporaryDir dir;
    // The runtime parent does not exist yet, so a test can check that a rejected request creates
    // nothing; this member depends on dir, which is declared first.
    ShareFolder folder {dir.filePath("runtime/Quillmere share")};
    FakeSurface surface;
};

const ShareImage::Reply refused {std::nullopt, QString("Not a PNG")};

} // namespace

TEST_F(ShareImageTest, RefusesAnythingButAPngFromAViewInAWindow)
{
    FakeSurface windowless;
    windowless.window = false;
    const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a464946");
    struct Case {
        const char* name;
        QVariantMap request;
        ShareSurface* surface;
    };
    // Each case breaks one condition: a view, a window, a png key, text type, the Base64 alphabet,
    // no line breaks, the PNG signature, or the length limit, here one character past
    // ShareImage::maximumLength.
    const Case cases[] = {
        {"no view", {{"png", base64(pngBytes())}}, nullptr},
        {"view in no window", {{"png", base64(pngBytes())}}, &windowless},
        {"no png", {{"name", "x"}}, &surface},
        {"png not text", {{"png", 42}}, &surface},
        {"not Base64", {{"png", "iVBOR!!"}}, &surface},
        {"a line break inside", {{"png", base64(pngBytes()).insert(8, '\n')}}, &surface},
        {"a JPEG", {{"png", base64(jpeg)}}, &surface},
        {"too long", {{"png", QString(ShareImage::maximumLength + 1, 'A')}}, &surface},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared whole, so an extra reply or a different error text also fails.
        EXPECT_EQ(handle(c.request, c.surface), std::vector {refused});
    }
    EXPECT_TRUE(surface.offered.empty());
    EXPECT_TRUE(surface.proposed.empty());
    // Refusal happens before the share folder is created.
    EXPECT_FALSE(QFileInfo::exists(folder.path()));
}

TEST_F(ShareImageTest, TheLongestTextIsStillDecoded)
{
    // 12,000,002 bytes are 16,000,003 Base64 characters without padding.
    QByteArray big = pngBytes();
    big.resize(12'000'002, 'x');
    // Omitting the trailing '=' keeps the text at 16,000,003 characters; padded it would be
    // 16,000,004, one past the limit, and be refused.
    const QString text = QString::fromLatin1(big.toBase64(QByteArray::OmitTrailingEquals));
    ASSERT_EQ(text.size(), ShareImage::maximumLength);
    EXPECT_EQ(handle({{"png", text}}, &surface), (std::vector {ShareImage::Reply {true, std::nullopt}}));
    ASSERT_EQ(surface.offered.size(), 1u);
    // The offered file holds all decoded bytes, so nothing was cut at the limit.
    EXPECT_EQ(QFileInfo(surface.offered[0].first).size(), big.size());
}

TEST_F(ShareImageTest, SavesOnlyOnTheExactWordSave)
{
    const QString target = dir.filePath("saved.png");
    surface.location = target;
    EXPECT_EQ(handle({{"png", base64(pngBytes())}, {"action", "save"}, {"name", "Day: 12/05"}}, &surface),
              (std::vector {ShareImage::Reply {true, std::nullopt}}));
    // ':' and '/' become '-' and '.png' is added, as FileNames checks.
    EXPECT_EQ(surface.proposed, std::vector<QString> {"Day- 12-05.png"});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), pngBytes());

    // A dialog that returns no location counts as cancelled: a false value and no error.
    surface.location.reset();
    EXPECT_EQ(handle({{"png", base64(pngBytes())}, {"action", "save"}}, &surface),
              (std::vector {ShareImage::Reply {false, std::nullopt}}));

    // Parent folders that do not exist make the write fail, which must come back as a false value
    // with some error text.
    surface.location = dir.filePath("missing/folder/x.png");
    const auto failed = handle({{"png", base64(pngBytes())}, {"action", "save"}}, &surface);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(failed[0].value);
    EXPECT_TRUE(failed[0].error && !failed[0].error->isEmpty());

    // "Save" shares.
    EXPECT_EQ(handle({{"png", base64(pngBytes())}, {"action", "Save"}}, &surface),
              (std::vector {ShareImage::Reply {true, std::nullopt}}));
    ASSERT_EQ(surface.offered.size(), 1u);
    // Only this request was offered, so none of the saves above shared; with no name the default
    // file name is used inside the share folder.
    EXPECT_EQ(surface.offered[0].first, folder.path() + "/Quillmere today.png");
}

TEST(ShareImage, FileNames)
{
    struct Case {
        std::optional<QString> proposed;
        const char* name;
    };
    const Case cases[] = {
        {QString("Day: 12/05"), "Day- 12-05.png"},
        {QString("report.PNG"), "report.PNG"},
        {QString("a\\b"), "a-b.png"},
        {QString("  \n "), "Quillmere today.png"},
        {QString(".hidden"), "Quillmere today.png"},
        {QString("/.."), "-...png"},
        {std::nullopt, "Quillmere today.png"},
    };
    // For example "/.." becomes "-.." once the slash is replaced, no longer starts with a dot, and
    // gains ".png" to give "-...png"; "report.PNG" keeps its upper-case extension without a second
    // one.
    for (const Case& c : cases)
        EXPECT_EQ(ShareImage::fileName(c.proposed), c.name) << c.proposed.value_or("(none)").toStdString();
}

TEST(ShareImage, AnchorStaysInsideTheView)
{
    const QRectF bounds(0, 0, 800, 600);
    struct Case {
        const char* name;
        QVariant rect;
        QRectF anchor;
    };
    // With bounds 800 by 600: a zero size grows to 1 by 1; a rect at x 900 lies outside, so the
    // anchor falls back to a 1 by 1 square at the centre 400,300; the string "10" is not taken as
    // a number, so x becomes 0 while y keeps 20.5; no rect gives a 1 by 1 square at the origin.
    const Case cases[] = {
        {"inside", QVariantMap {{"x", 10}, {"y", 20}, {"w", 100}, {"h", 50}}, {10, 20, 100, 50}},
        {"zero size", QVariantMap {{"x", 30}, {"y", 40}, {"w", 0}, {"h", 0}}, {30, 40, 1, 1}},
        {"wholly outside", QVariantMap {{"x", 900}, {"y", 20}, {"w", 10}, {"h", 10}}, {400, 300, 1, 1}},
        {"numbers as text", QVariantMap {{"x", "10"}, {"y", 20.5}, {"w", 5}, {"h", 5}}, {0, 20.5, 5, 5}},
        {"no rect", QVariant(), {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShareImage::anchor(c.rect, bounds), c.anchor);
    }
}

TEST(ShareFolder, IsTheUsersOwnAndHoldsOnlyTheLatestPicture)
{
    QTemporaryDir dir;
    const ShareFolder folder(dir.filePath("runtime/Quillmere share"));
    // The first put creates the folder, including the missing runtime parent, and writes the file.
    const QString first = folder.put("one", "first.png");
    struct stat status {};
    // lstat rather than stat, so the mode read is the path's own even if it were a link.
    ASSERT_EQ(::lstat(QFile::encodeName(folder.path()).constData(), &status), 0);
    // Masking with 07777 also keeps the setuid, setgid and sticky bits, so none of them may be
    // set.
    EXPECT_EQ(status.st_mode & 07777, 0700u);

    // A link left inside is removed as a link; what it points at stays.
    const QString outside = dir.filePath("outside.txt");
    QFile keep(outside);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep");
    keep.close();
    ASSERT_TRUE(QFile::link(outside, folder.path() + "/link.png"));
    // A second put clears everything else from the folder: the first file and the link itself,
    // without following the link to its target.
    const QString second = folder.put("two", "second.png");
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo(folder.path() + "/link.png").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));
    // System and Hidden are listed too, so a dangling link or dot file left behind would show.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList {"second.png"});

    // Names that climb out of the folder or have nothing before the extension throw.
    EXPECT_THROW(folder.put("x", "../escape.png"), ShareFolder::Error);
    EXPECT_THROW(folder.put("x", ".png"), ShareFolder::Error);
}

TEST(ShareFolder, RefusesAPlantedLinkOrAForeignFolder)
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("runtime")));
    const ShareFolder planted(dir.filePath("runtime/Quillmere share"));
    // The folder path itself becomes a link to another directory before any put could create the
    // real folder.
    ASSERT_TRUE(QFile::link(elsewhere, planted.path()));
    EXPECT_THROW(planted.put("x", "a.png"), ShareFolder::Error);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    const ShareFolder notAFolder(dir.filePath("file"));
    QFile file(notAFolder.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_THROW(notAFolder.put("x", "a.png"), ShareFolder::Error);

    // Only root can hand a folder to another user.
    if (::getuid() == 0) {
        const ShareFolder foreign(dir.filePath("foreign"));
        ASSERT_TRUE(QDir().mkpath(foreign.path()));
        // Gives the folder to a user id other than the caller's, which needs root; the owner check
        // must then refuse it.
        ASSERT_EQ(::chown(QFile::encodeName(foreign.path()).constData(), 4242, 4242), 0);
        EXPECT_THROW(foreign.put("x", "a.png"), ShareFolder::Error);
    }
}

TEST_F(ShareImageTest, AFolderThatCannotBeUsedIsReported)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("runtime")));
    // The folder path is a link to its own parent; handle must turn ShareFolder's throw into an
    // error reply rather than let it escape.
    ASSERT_TRUE(QFile::link(dir.filePath("runtime"), folder.path()));
    const auto replies = handle({{"png", base64(pngBytes())}}, &surface);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_FALSE(replies[0].value);
    EXPECT_TRUE(replies[0].error && replies[0].error->contains("not a folder of ours"));
    EXPECT_TRUE(surface.offered.empty());
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
