/*
 * Turns the program's arguments into a CommandLine, or into an error text when they do not fit.
 * The first argument picks the command, a loop then takes the options that command accepts, and
 * the checks after the loop judge the combination, so the order of options does not matter. The
 * helpers above parse() read numbers and listen addresses and tell whether a host is local to the
 * machine. Nothing is opened or bound here.
 */
#include "CommandLine.h"

#include <boost/asio/ip/address.hpp>

#include <charconv>
#include <string>

namespace tarvelo::server {

namespace {

// Beyond this many threads a process only spends its time waking them; the database's
// connection limit is reached well before.
constexpr int kMaxThreads = 256;

// Accepts only text that is a number from end to end: from_chars stops at the x of "80x", so ptr
// differs from end, and empty text, a leading space or a plus sign gives an error code. A value
// too large for int fails the same way. out is written only on success, so a refused option leaves
// the earlier value in place.
bool parseNumber(const std::string &text, int min, int max, int &out)
{
    int value = 0;
    const auto *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < min || value > max)
        return false;
    out = value;
    return true;
}

// "HOST:PORT", "[IPv6]:PORT" or ":PORT" (all interfaces on IPv4 would need 0.0.0.0 explicitly).
bool parseListen(const std::string &text, std::string &host, int &port)
{
    std::string h;
    std::string p;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        // The bracket must be followed by a colon, and the size test comes first so that the
        // character after it exists. For "[::1]:8080" close is 4, which gives the host "::1" and
        // the port text "8080".
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return false;
        h = text.substr(1, close - 1);
        p = text.substr(close + 2);
    } else {
        // The last colon separates the port, so a host that itself contains colons stays whole.
        const auto colon = text.rfind(':');
        if (colon == std::string::npos)
            return false;
        h = text.substr(0, colon);
        p = text.substr(colon + 1);
    }
    // An empty host is refused, as in ":8080" or "[]:8080", before the port is parsed. parseNumber
    // writes port only when it is valid and host follows right after, so a failure leaves both as
    // they were. Port 0 passes.
    if (h.empty() || !parseNumber(p, 0, 65535, port))
        return false;
    host = h;
    return true;
}

// Whether an address given as a host can only be reached from this machine.
bool isLoopback(const std::string &host)
{
    // This name is accepted as text, without a lookup. Any other host name fails make_address
    // below and counts as not loopback, even if it would resolve to this machine.
    if (host == "localhost")
        return true;
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(host, ec);
    if (ec)
        return false;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()).is_loopback();
    return address.is_loopback();
}

} // namespace

const char *CommandLine::usage()
{
    // The limits in this text are typed by hand: the 256 has to follow kMaxThreads when that
    // changes.
    return "usage:\n"
           "  tarvelo-server add-account --db DATABASE --user ID\n"
           "      Creates an account (ID: decimal digits) and prints its new session id.\n"
           "  tarvelo-server serve --db DATABASE [--listen HOST:PORT] [--threads N] [--sample-data]\n"
           "                      [--social-sandbox] [--metrics-listen HOST:PORT [--metrics-allow-remote]]\n"
           "      Serves GET /countries and POST /gateway.php (default 127.0.0.1:8080;\n"
           "      port 0 picks a free port). --threads N (1 to 256) sets the threads that read\n"
           "      requests and write answers (default one per core); requests are handled on\n"
           "      twice as many, at least 8, with one database connection each. Several\n"
           "      processes on one machine should split the cores between them.\n"
           "      --sample-data fills an empty database with the built-in sample data.\n"
           "      --social-sandbox also serves a stand-in for the social network under\n"
           "      /social/ (login dialog, Graph API, the posts made).\n"
           "      --metrics-listen HOST:PORT serves GET /metrics (Prometheus text) there, and\n"
           "      only there; HOST must be a loopback address unless --metrics-allow-remote\n"
           "      is given as well. GET /healthz is served on the main listener.\n"
           "  tarvelo-server copy-data --from DATABASE --to DATABASE\n"
           "      Copies everything (accounts included) into a database that holds nothing.\n"
           "DATABASE is a SQLite file, or a PostgreSQL connection URI such as\n"
           "postgresql://tarvelo@db.example.org/tarvelo (libpq syntax).\n";
}

// An empty result comes with a reason in error. A request for help, or no arguments at all, is a
// success that returns the defaults.
std::optional<CommandLine> CommandLine::parse(const std::vector<std::string> &args, std::string &error)
{
    CommandLine cl;
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help")
        return cl;
    const std::string &command = args[0];
    if (command == "add-account")
        cl.command = Command::AddAccount;
    else if (command == "serve")
        cl.command = Command::Serve;
    else if (command == "generate") // benchmark data; not in the usage text
        cl.command = Command::Generate;
    else if (command == "copy-data")
        cl.command = Command::CopyData;
    else {
        error = "unknown command: " + command;
        return std::nullopt;
    }

    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &option = args[i];
        // Takes the next argument as the value and moves i onto it, so the loop goes on with the
        // option after that. The value is not inspected: "--db --user" names a database called
        // "--user". option is a reference bound before i moves, so it still names the option in
        // later messages.
        const auto value = [&](std::string &out) {
            if (i + 1 >= args.size()) {
                error = option + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string text;
        // Each branch also tests the command, so an option given to the wrong command falls
        // through to the unknown option error at the end. When an option with a value is repeated,
        // the last one wins.
        if (option == "--db" && cl.command != Command::CopyData) {
            if (!value(cl.database))
                return std::nullopt;
        } else if ((option == "--from" || option == "--to") && cl.command == Command::CopyData) {
            if (!value(option == "--from" ? cl.copyFrom : cl.copyTo))
                return std::nullopt;
        } else if (option == "--user" && cl.command == Command::AddAccount) {
            if (!value(cl.userId))
                return std::nullopt;
        } else if (option == "--listen" && cl.command == Command::Serve) {
            if (!value(text))
                return std::nullopt;
            if (!parseListen(text, cl.host, cl.port)) {
                error = "--listen wants HOST:PORT, for example 127.0.0.1:8080";
                return std::nullopt;
            }
        } else if (option == "--threads" && cl.command == Command::Serve) {
            if (!value(text))
                return std::nullopt;
            if (!parseNumber(text, 1, kMaxThreads, cl.threads)) {
                error = "--threads wants a whole number from 1 to " + std::to_string(kMaxThreads);
                return std::nullopt;
            }
        } else if (option == "--metrics-listen" && cl.command == Command::Serve) {
            if (!value(text))
                return std::nullopt;
            if (!parseListen(text, cl.metricsHost, cl.metricsPort)) {
                error = "--metrics-listen wants HOST:PORT, for example 127.0.0.1:9464";
                return std::nullopt;
            }
        } else if (option == "--metrics-allow-remote" && cl.command == Command::Serve) {
            cl.metricsAllowRemote = true;
        } else if (option == "--sample-data" && cl.command == Command::Serve) {
            cl.sampleData = true;
        } else if (option == "--social-sandbox" && cl.command == Command::Serve) {
            cl.socialSandbox = true;
        } else if ((option == "--countries" || option == "--sites" || option == "--comments")
                   && cl.command == Command::Generate) {
            // A reference to the chosen field lets the three options share one parse and one
            // message. Zero is accepted here, unlike for --threads.
            int &target = option == "--countries" ? cl.countries
                : option == "--sites"             ? cl.sitesPerCountry
                                                  : cl.commentsPerSite;
            if (!value(text))
                return std::nullopt;
            if (!parseNumber(text, 0, 1000000, target)) {
                error = option + " wants a whole number";
                return std::nullopt;
            }
        } else {
            error = "unknown option for " + command + ": " + option;
            return std::nullopt;
        }
    }

    // Copying names two databases instead of one, so it returns before the --db check. An empty
    // value counts as a missing option.
    if (cl.command == Command::CopyData) {
        if (cl.copyFrom.empty() || cl.copyTo.empty()) {
            error = "copy-data needs --from DATABASE and --to DATABASE";
            return std::nullopt;
        }
        return cl;
    }
    if (cl.database.empty()) {
        error = command + " needs --db DATABASE";
        return std::nullopt;
    }
    // A negative port stands for no --metrics-listen, since parseListen stores only 0 to 65535.
    if (cl.metricsAllowRemote && cl.metricsPort < 0) {
        error = "--metrics-allow-remote goes with --metrics-listen HOST:PORT";
        return std::nullopt;
    }
    // The metrics tell how the server is used; other machines see them only when asked for.
    if (cl.metricsPort >= 0 && !cl.metricsAllowRemote && !isLoopback(cl.metricsHost)) {
        error = "--metrics-listen " + cl.metricsHost + " is not a loopback address; add --metrics-allow-remote to serve "
                "the metrics to other machines";
        return std::nullopt;
    }
    if (cl.command == Command::AddAccount) {
        // The same rule as plausibleUserId in BirdingRoutes.cpp. If this one were looser, an
        // account could be created whose id GET /countries always refuses.
        const bool digits = !cl.userId.empty() && cl.userId.size() <= 20
            && cl.userId.find_first_not_of("0123456789") == std::string::npos;
        if (!digits) {
            error = "--user wants a user id of decimal digits (at most 20)";
            return std::nullopt;
        }
    }
    return cl;
}

} // namespace tarvelo::server
