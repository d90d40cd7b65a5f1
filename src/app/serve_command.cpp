/*
 * Runs quarvo serve in one of two ways. With --add-account it asks for a password, stores the
 * account and ends. Otherwise it gathers the settings of a web site, lets a web server pass its
 * requests to that site, and runs Qt's event loop until SIGINT or SIGTERM. The listen address, the
 * TLS files, the database and the accounts are checked before the server listens, so a wrong setup
 * is told at the start. The helpers share the parsed command line and one set of options, and hand
 * a failure up as the exit status to return.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

#include <optional>
#include <utility>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/exit_status.h"
#include "app/password_prompt.h"
#include "app/stop_signals.h"
#include "database/connection.h"
#include "database/read_snapshot.h"
#include "web/accounts.h"
#include "web/listen_address.h"
#include "web/sessions.h"
#include "web/site.h"
#include "web/web_server.h"

namespace quarvo {
namespace {

constexpr CommandText command_text{
    .command = "serve",
    .description =
        "Serves the survey database, read only, as web pages: the stored surveys, every "
        "report, comparison and site history with their downloads. It listens on 127.0.0.1:8080 "
        "unless --listen says otherwise, prints the address to open, and runs until stopped "
        "(Ctrl+C, SIGTERM). An address other than the loopback needs --tls-certificate, "
        "--tls-key and --accounts. With --accounts every page needs a login. --add-account NAME "
        "asks for a password twice and keeps only its salted hash in the accounts file.\n"
        "Exit status: 0 stopped, 1 refused (an address without TLS and accounts), 2 a failure of "
        "the database, a file or the address.",
    .usage =
        "quarvo serve [--listen ADDRESS:PORT] [--tls-certificate FILE --tls-key FILE] "
        "[--accounts FILE] [--session-key FILE] [--data-dir DIR] [--database URL]\n"
        "       quarvo serve --add-account NAME --accounts FILE"};

// One object serves the whole run: the options added to the command line are the same ones the
// helpers ask is_set and value about.
struct ServeOptions {
    // The value used is web::default_listen, but the address is typed out in this text and in the
    // description above, so a change of the default has to be made in all three.
    QCommandLineOption listen{"listen", "Where to listen (default 127.0.0.1:8080).", "ADDRESS:PORT",
                              QLatin1String(web::default_listen)};
    QCommandLineOption certificate{"tls-certificate", "The server's certificate (PEM), for HTTPS.",
                                   "FILE"};
    QCommandLineOption key{"tls-key", "The certificate's private key (PEM).", "FILE"};
    QCommandLineOption accounts{"accounts", "The accounts file: every page then needs a login.",
                                "FILE"};
    QCommandLineOption session_key{
        "session-key",
        "The key the sessions are signed with, made when missing (default: session.key beside "
        "the accounts file); every instance behind one proxy reads the same.",
        "FILE"};
    QCommandLineOption add_account{
        "add-account", "Add the account NAME to --accounts, or change its password.", "NAME"};
};

// The key file as given, or session.key in the folder of the accounts file: --accounts conf/users
// run from /srv gives /srv/conf/session.key. Without --session-key it needs --accounts to be set,
// which both callers check first.
QString session_key_path(const CommandLine& line, const ServeOptions& o) {
    if (line.is_set(o.session_key)) return line.value(o.session_key);
    return QFileInfo(line.value(o.accounts)).absoluteDir().filePath(QStringLiteral("session.key"));
}

ExitStatus add_account(const CommandLine& line, const ServeOptions& o) {
    if (!line.is_set(o.accounts))
        return told(ExitStatus::Failed, QStringLiteral("--add-account needs --accounts FILE."));
    const QString name = line.value(o.add_account);
    // The result is false when the name is refused, whatever the variable's name suggests. Checked
    // before the prompts, so that nobody types a password for a name that cannot be used.
    if (auto refused = web::account_name_refusal(name); !refused)
        return told(ExitStatus::Refused, refused.error());
    const auto first = read_password("Password: ");
    const auto second = read_password("The password again: ");
    // No value means the input ended, an empty one that only Enter was pressed. The second needs
    // no check for emptiness: it would differ from a first that is not empty. From a pipe, two
    // equal lines do.
    if (!first || !second || first->isEmpty())
        return told(ExitStatus::Refused,
                    QStringLiteral("No password was given: nothing is stored."));
    if (*first != *second)
        return told(ExitStatus::Refused,
                    QStringLiteral("The two passwords differ: nothing is stored."));
    if (auto stored = web::store_account(line.value(o.accounts), name, *first); !stored)
        return told(ExitStatus::Failed, stored.error());
    // Uses the same path as the server's start, so the key is settled along with the account. The
    // account is already stored by now and stays so if this fails.
    if (auto key = web::session_key(session_key_path(line, o)); !key)
        return told(ExitStatus::Failed, key.error());
    // Both values go into one arg call, so a "%2" within the name is printed as it stands and not
    // replaced by the path.
    print(stdout, QStringLiteral("The account %1 is stored in %2.")
                      .arg(name, QDir::toNativeSeparators(line.value(o.accounts))));
    return ExitStatus::Done;
}

// The TLS settings from the PEM files of --tls-certificate and --tls-key, for a caller that knows
// both are set. A failure is told here and carries only its exit status, so the caller returns it
// without a message of its own.
Step<QSslConfiguration> tls_of(const CommandLine& line, const ServeOptions& o) {
    auto read = [](const QString& path) -> Result<QByteArray, QString> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1 cannot be read: %2.")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
        return file.readAll();
    };
    auto certificate_bytes = read(line.value(o.certificate));
    if (!certificate_bytes) return fail(told(ExitStatus::Failed, certificate_bytes.error()));
    auto key_bytes = read(line.value(o.key));
    if (!key_bytes) return fail(told(ExitStatus::Failed, key_bytes.error()));
    const QList<QSslCertificate> chain = QSslCertificate::fromData(*certificate_bytes);
    // QSslKey has to be told the algorithm and is null when the bytes do not fit it, so RSA is
    // tried first and then elliptic curve; a key of another kind ends in the message below.
    QSslKey key(*key_bytes, QSsl::Rsa);
    if (key.isNull()) key = QSslKey(*key_bytes, QSsl::Ec);
    if (chain.isEmpty() || key.isNull())
        return fail(told(ExitStatus::Failed,
                         QStringLiteral("%1 and %2 are not a PEM certificate and its key.")
                             .arg(QDir::toNativeSeparators(line.value(o.certificate)),
                                  QDir::toNativeSeparators(line.value(o.key)))));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The whole list is sent to browsers, so the file may hold intermediate certificates after the
    // server's own.
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // On the server's side the peer is the browser: no client certificate is asked of it.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

// The site's accounts and sessions, when --accounts is given.
Step<Done> add_accounts(const CommandLine& line, const ServeOptions& o, web::SiteSettings& site) {
    if (!line.is_set(o.accounts)) return Done{};
    auto accounts = web::Accounts::read(line.value(o.accounts));
    if (!accounts) return fail(told(ExitStatus::Failed, accounts.error()));
    // With accounts set every page needs a login, so an empty file would serve a site that nobody
    // can enter.
    if (accounts->empty())
        return fail(told(ExitStatus::Failed,
                         QStringLiteral("The accounts file %1 holds no account. Add one with "
                                        "quarvo serve --add-account NAME --accounts %1.")
                             .arg(QDir::toNativeSeparators(line.value(o.accounts)))));
    auto key = web::session_key(session_key_path(line, o));
    if (!key) return fail(told(ExitStatus::Failed, key.error()));
    // Set only once both the accounts and the key are read: on a failure the settings are left as
    // they were.
    site.accounts = std::move(accounts).value();
    site.sessions.emplace(*key);
    return Done{};
}

}  // namespace

ExitStatus run_serve(int argc, char** argv) {
    StopSignals stop;  // before any thread
    paint_offscreen_unless_chosen();
    QGuiApplication app(argc, argv);
    CommandLine line(command_text);
    const ServeOptions o;
    line.add_options({o.listen, o.certificate, o.key, o.accounts, o.session_key, o.add_account});
    line.add_database_options();
    // Holds when the certificate and the key are both given or both left out, which lets the code
    // below judge TLS by the certificate alone.
    if (auto parsed = line.read([&] { return line.is_set(o.certificate) == line.is_set(o.key); });
        !parsed)
        return parsed.error();
    // Comes before both paths that work with accounts, add_account here and add_accounts further
    // down.
    if (!web::sodium_ready())
        return told(ExitStatus::Failed, QStringLiteral("The libsodium library cannot start."));
    if (line.is_set(o.add_account)) return add_account(line, o);

    const auto where = web::read_listen_address(line.value(o.listen));
    if (!where) return told(ExitStatus::Failed, where.error());
    const bool tls = line.is_set(o.certificate);
    // Here a value is the refusal itself, unlike the results around it, where a value means
    // success.
    if (auto refused = web::exposure_refusal(where->address, tls, line.is_set(o.accounts)))
        return told(ExitStatus::Refused, *refused);
    // Left empty without a certificate, and then the server is given no TLS settings.
    std::optional<QSslConfiguration> tls_configuration;
    if (tls) {
        auto configured = tls_of(line, o);
        if (!configured) return configured.error();
        tls_configuration = std::move(configured).value();
    }
    const auto database = line.database();
    if (!database) return database.error();
    read_on_many_threads();
    // A database that cannot be read is told now, not at the first page.
    if (auto snapshot = ReadSnapshot::open(*database); !snapshot)
        return told(ExitStatus::Failed, snapshot.error().message());

    web::SiteSettings settings{*database, std::nullopt, std::nullopt, 0};
    if (auto added = add_accounts(line, o, settings); !added) return added.error();
    // Declared before the server, whose handler keeps a reference to it: locals are destroyed in
    // reverse order, so the server goes first.
    web::Site site(std::move(settings));
    web::WebServer server([&site](const web::WebRequest& r) { return site.answer(r); });
    const auto port = server.listen_on(where->address, where->port, tls_configuration);
    if (!port)
        return told(ExitStatus::Failed, QStringLiteral("quarvo serve cannot listen on %1: %2.")
                                            .arg(line.value(o.listen), port.error()));
    // Printed only once the server listens, with the port that listen_on returned.
    print(stdout, QStringLiteral("quarvo serve: open %1 (Ctrl+C stops it)")
                      .arg(web::address_to_open(*where, *port, tls)));
    // On Linux a Ctrl+C during the start is not lost: blocked since StopSignals was made, it waits
    // in the descriptor and ends the loop as soon as exec runs.
    stop.quit_on_signal(app);
    app.exec();
    print(stdout, QStringLiteral("quarvo serve: stopped."));
    return ExitStatus::Done;
}

}  // namespace quarvo
