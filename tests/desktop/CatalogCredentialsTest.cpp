#include "EventLoopWait.h"
#include "catalogs/CatalogCredentials.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Whether any file under the test's private home holds the text.
bool HomeHolds(const QByteArray& text) {
    QDirIterator files(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

} // namespace

TEST(CatalogCredentials, OneEntryPerCatalogWhateverTheAddressCarries) {
    EXPECT_EQ(CatalogCredentials::Key(QUrl("https://me:pw@LocalHost:8443/opds?page=2#x")), "https://localhost:8443/opds");
    EXPECT_NE(CatalogCredentials::Key(QUrl("http://localhost/opds")), CatalogCredentials::Key(QUrl("https://localhost/opds")));
}

// The tests run without a desktop session, so without a secret store: the password is
// then kept nowhere, least of all in a settings file, and the user is told.
TEST(CatalogCredentials, WithoutASecretStoreNothingIsWrittenAndTheUserIsTold) {
    CatalogCredentials credentials;
    QString stored, failed;
    QObject::connect(&credentials, &CatalogCredentials::Stored, [&](const QUrl&) { stored = "stored"; });
    QObject::connect(&credentials, &CatalogCredentials::Failed, [&](const QUrl&, const QString& message) { failed = message; });
    credentials.Store(QUrl("http://127.0.0.1:9/opds"), "reader", "s3cret-value");
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return !stored.isEmpty() || !failed.isEmpty(); }, 30000));
    if (!stored.isEmpty())
        GTEST_SKIP() << "a secret store answered on this machine";
    EXPECT_TRUE(failed.contains("127.0.0.1")) << failed.toStdString();
    EXPECT_FALSE(HomeHolds("s3cret-value"));
}
