#include "StoreOptions.h"

#include "platform/Error.h"

#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace wo::apps {

StoreOptionParser::StoreOptionParser(QCommandLineParser& parser)
    : m_parser(parser),
      m_database(QStringLiteral("database"), QStringLiteral("SQLite database file."), QStringLiteral("file")),
      m_postgres(QStringLiteral("postgres"),
                 QStringLiteral("PostgreSQL instead: \"Host=h;Port=p;Database=d;User=u;Password=w\"."),
                 QStringLiteral("connect-string")),
      m_mariadb(QStringLiteral("mariadb"),
                QStringLiteral("MariaDB or MySQL instead: \"Host=h;Port=p;Database=d;User=u;Password=w\"."),
                QStringLiteral("connect-string")),
      m_odbc(QStringLiteral("odbc"),
             QStringLiteral("An ODBC data source instead: an ODBC connection string."),
             QStringLiteral("connect-string")),
      m_store(QStringLiteral("store"),
              QStringLiteral("Folder storage: the folder that holds the month folders."),
              QStringLiteral("folder")),
      m_ftp(QStringLiteral("ftp"),
            QStringLiteral("FTP storage: ftp://user:password@host:port/root (ftps:// for explicit TLS)."),
            QStringLiteral("url")),
      m_ftpCa(
          QStringLiteral("ftp-ca"),
          QStringLiteral("With ftps://: trust the server's certificate when this PEM file vouches for it, "
                         "instead of the system's certificates."),
          QStringLiteral("file")) {
    parser.addOptions({m_database, m_postgres, m_mariadb, m_odbc, m_store, m_ftp, m_ftpCa});
}

StoreOptions StoreOptionParser::read(const std::function<void(const QString&)>& usageError,
                                     bool storageNeeded) const {
    const QCommandLineParser& p = m_parser;
    StoreOptions o;
    if (int(p.isSet(m_database)) + int(p.isSet(m_postgres)) + int(p.isSet(m_mariadb)) +
            int(p.isSet(m_odbc)) !=
        1)
        usageError(QStringLiteral("give one of --database, --postgres, --mariadb, --odbc"));
    if (p.isSet(m_postgres)) {
        o.driver = QStringLiteral("QPSQL");
        o.connectString = p.value(m_postgres);
    } else if (p.isSet(m_mariadb)) {
        o.driver = QStringLiteral("QMYSQL");
        o.connectString = p.value(m_mariadb);
    } else if (p.isSet(m_odbc)) {
        o.driver = QStringLiteral("QODBC");
        o.connectString = p.value(m_odbc);
    } else {
        // The host's SQLite driver would create a missing file; these programs must not.
        if (!QFileInfo(p.value(m_database)).isFile())
            usageError(QStringLiteral("no database file %1").arg(p.value(m_database)));
        o.driver = QStringLiteral("QSQLITE");
        o.connectString = QStringLiteral("Database=") + QFileInfo(p.value(m_database)).absoluteFilePath();
    }
    if (p.isSet(m_store) == p.isSet(m_ftp) && (storageNeeded || p.isSet(m_store)))
        usageError(QStringLiteral("give one of --store, --ftp"));
    o.store = p.value(m_store);
    o.ftp = QUrl(p.value(m_ftp));
    if (p.isSet(m_ftp) &&
        (!o.ftp.isValid() || o.ftp.host().isEmpty() ||
         (o.ftp.scheme() != QLatin1String("ftp") && o.ftp.scheme() != QLatin1String("ftps"))))
        usageError(QStringLiteral("--ftp wants ftp://user:password@host:port/root"));
    if (p.isSet(m_ftpCa) && o.ftp.scheme() != QLatin1String("ftps"))
        usageError(QStringLiteral("--ftp-ca goes with an ftps:// store"));
    if (p.isSet(m_ftpCa) && !QFileInfo(p.value(m_ftpCa)).isReadable())
        usageError(QStringLiteral("cannot read %1").arg(p.value(m_ftpCa)));
    o.ftpCa = p.value(m_ftpCa);
    return o;
}

FtpSession::FtpSession(const QUrl& url, const QString& caFile, const QString& agent) {
    session = inet::InternetOpen(agent);
    if (caFile.isEmpty() || inet::InternetSetCaFile(session, caFile))
        connection = inet::InternetConnect(session, url.host(), quint16(url.port(21)), url.userName(),
                                           url.password(), true, url.scheme() == QLatin1String("ftps"));
    if (!connection) {
        int number = 0;
        const QString text = inet::InternetGetLastResponseInfo(&number);
        inet::InternetCloseHandle(session);
        throw Error(number, text);
    }
}

FtpSession::~FtpSession() {
    inet::InternetCloseHandle(session);
}

ProgressLine::ProgressLine() : m_shown(::isatty(STDERR_FILENO) == 1) {
    m_clock.start();
}

ProgressLine::~ProgressLine() {
    if (m_written)
        std::fputs("\r\033[K", stderr);
}

void ProgressLine::show(const QString& stage, qint64 done, qint64 total, const QString& detail) {
    if (!m_shown || (m_written && m_clock.elapsed() < 100 && done != total))
        return;
    m_clock.restart();
    m_written = true;
    const QString count = total < 0 ? QString::number(done) : QStringLiteral("%1/%2").arg(done).arg(total);
    std::fprintf(stderr, "\r\033[K%s: %s%s", qPrintable(stage), qPrintable(count),
                 qPrintable(detail.isEmpty() ? QString() : QStringLiteral(" ") + detail.left(60)));
    std::fflush(stderr);
}

void usageExit(const char* program, const QString& text, int status) {
    std::fprintf(stderr, "%s: %s\nTry %s --help.\n", program, qPrintable(text), program);
    std::exit(status);
}

int runReporting(const char* program, int couldNotRun, const std::function<int()>& work) {
    try {
        return work();
    } catch (const Error& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return couldNotRun;
    }
}

} // namespace wo::apps
