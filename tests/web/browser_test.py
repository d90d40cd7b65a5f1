#!/usr/bin/python3
"""quarvo serve in a real browser: Debian's chromium, headless, driven by selenium through
chromium-driver, against a throwaway SQLite database of surveys imported with quarvo import.

Every page loads without a console error; the figures of the report, comparison and history
pages are those of `quarvo report`, `compare` and `history` (their JSON) for the same arguments;
the list's filter and sorting work; the study period form gives the period's figures; a hostile
location stays text; with accounts a login is needed and a wrong password refused; the downloads
arrive with their content types. Screenshots of the list, a report, a comparison and a history at
1280 x 800 and 390 x 844 go to QUARVO_SCREENSHOTS.

Exits 77 (skipped), saying why in one line, where chromium cannot run here.
"""

import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

QUARVO = os.environ["QUARVO_BINARY"]
SIGN = os.environ["QUARVO_SIGN_BINARY"]
SHOTS = os.environ.get("QUARVO_SCREENSHOTS", "")
HOSTILE = "<script>alert(1)</script> Elm Street"
OTHER = "Oak Avenue"


def skip(why):
    print(f"SKIPPED: the browser tests cannot run here: {why}")
    sys.exit(77)


try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError as e:
    skip(f"python3-selenium is missing ({e})")


def browser(width, height):
    options = Options()
    for argument in ("--headless=new", "--disable-gpu", "--hide-scrollbars",
                     f"--window-size={width},{height}", "--disable-dev-shm-usage"):
        options.add_argument(argument)
    # The browser's sandbox cannot start as root.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class Tables(html.parser.HTMLParser):
    """Every table of a page by its id: its rows as (data-key, [cell texts])."""

    def __init__(self, page):
        super().__init__()
        self.tables, self.current, self.row, self.cell = {}, None, None, None
        self.feed(page)

    def handle_starttag(self, tag, attributes):
        a = dict(attributes)
        if tag == "table":
            self.current = self.tables.setdefault(a.get("id", ""), [])
        elif tag == "tr" and self.current is not None:
            self.row = (a.get("data-key"), [])
        elif tag in ("td", "th") and self.row is not None:
            self.cell = ""

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.row[1].append(self.cell.strip())
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.current.append(self.row)
            self.row = None
        elif tag == "table":
            self.current = None


DATES = re.compile(r"\d+/\d+/\d+|\d+:\d+ [AP]M")


def numbers(text):
    return [float(n) for n in re.findall(r"[-+]?\d+(?:\.\d+)?", DATES.sub(" ", text))]


def leaves(value):
    if isinstance(value, bool) or value is None:
        return []
    if isinstance(value, (int, float)):
        return [float(value)]
    if isinstance(value, dict):
        return [n for v in value.values() for n in leaves(v)]
    if isinstance(value, list):
        return [n for v in value for n in leaves(v)]
    return []


def arrived(driver, old_page, wanted=None):
    """Waits until the browser shows the page that a click or a submit asked for."""
    WebDriverWait(driver, 60).until(
        lambda d: d.find_element(By.TAG_NAME, "html") != old_page
        and d.execute_script("return document.readyState") == "complete"
        and (wanted is None or wanted in d.current_url))


def quarvo(*arguments, stdin=None):
    run = subprocess.run([QUARVO, *arguments], input=stdin, capture_output=True, text=True,
                         timeout=300)
    if run.returncode != 0:
        raise AssertionError(f"quarvo {' '.join(arguments)}: {run.returncode} {run.stderr}")
    return run.stdout


class Server:
    """quarvo serve on a port of the system's choosing on 127.0.0.1, until stopped."""

    def __init__(self, *arguments):
        self.process = subprocess.Popen([QUARVO, "serve", "--listen", "127.0.0.1:0", *arguments],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        found = re.search(r"(http://127\.0\.0\.1:\d+)/", line)
        if not found:
            self.process.kill()
            raise AssertionError(f"quarvo serve said {line!r} {self.process.stderr.read()}")
        self.address = found.group(1)

    def stop(self):
        self.process.terminate()
        status = self.process.wait(timeout=30)
        if status != 0:
            raise AssertionError(f"quarvo serve ended with {status}: {self.process.stderr.read()}")


class Office:
    """A data folder of three surveys: two at the hostile location, one elsewhere."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="quarvo-browser-")
        self.data = os.path.join(self.folder, "data")
        plans = [("A", HOSTILE, 3, "06/09/01", 1500), ("B", HOSTILE, 4, "06/20/01", 2500),
                 ("C", OTHER, 5, "07/02/01", 800)]
        self.batches = []
        for trailer, location, seed, date, records in plans:
            dump = os.path.join(self.folder, f"{trailer}.log")
            subprocess.run([SIGN, "--seed", str(seed), "--records", str(records), "--date", date,
                            "--mean-gap", "150", "--out", dump], check=True, capture_output=True)
            quarvo("import", dump, "--location", location, "--direction", "North", "--zone",
                   "School", "--trailer", trailer, "--data-dir", self.data)
            self.batches.append(f"{date[0:2]}{date[3:5]}{date[6:8]}-{trailer}")


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.office = Office()
        cls.server = Server("--data-dir", cls.office.data)
        cls.driver = browser(1280, 800)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        shutil.rmtree(cls.office.folder, ignore_errors=True)

    def open(self, path):
        # Chromium drops the loads it has in flight when it sees the machine's network change
        # (an interface or an address coming or going, which a loaded test machine can show):
        # such a page is loaded again, once; any other error counts.
        for attempt in range(2):
            self.driver.get(self.server.address + path)
            errors = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
            if attempt == 0 and errors and all(
                    "net::ERR_NETWORK_CHANGED" in e["message"] for e in errors):
                continue
            break
        self.assertEqual(errors, [], f"console errors on {path}")
        return Tables(self.driver.page_source).tables

    def json_of(self, *arguments):
        return json.loads(quarvo(*arguments, "--data-dir", self.office.data))

    def assert_report_figures(self, tables, report):
        """Every keyed figure of the figures table against the report's JSON, group by group."""
        compared = 0
        elements = {}
        for key, cells in tables["figures"][1:]:
            if not key:
                continue
            for g, cell in enumerate(cells[1:]):
                # "headways.bins[].vehicles": each row of the key the next element of the list.
                value = report["groups"][g]
                parts = key.split(".")
                for i, part in enumerate(parts):
                    if value is None:
                        break
                    if part.endswith("[]"):
                        place = (g, ".".join(parts[:i + 1]))
                        value = value[part[:-2]][elements.get(place, 0)]
                        elements[place] = elements.get(place, 0) + 1
                    else:
                        value = value[part]
                expected = leaves(value)
                for n in numbers(cell):
                    self.assertIn(n, expected, f"{key} of group {g}: {cell!r} against {value}")
                    compared += 1
        self.assertGreater(compared, 60)
        hours = [[float(n) for n in row[1][1:5]] for row in tables["hourly-volume"][1:]]
        self.assertEqual(hours, [[h["all"], h["+"], h["-"], h["?"]]
                                 for h in report["hourly"]["hours"]])
        days = [[float(n) for n in row[1][1:5]] for row in tables["days"][1:]]
        self.assertEqual(days, [[d["all"], d["+"], d["-"], d["?"]]
                                for d in report["daily"]["days"]])

    def test_every_page_loads_and_the_hostile_location_stays_text(self):
        a, b, _ = self.office.batches
        site = urllib.parse.quote(HOSTILE)
        for path in ("/", f"/surveys/{a}", f"/compare?before={a}&after={b}",
                     f"/history?location={site}", "/compare", "/history"):
            self.open(path)
            self.assertEqual(self.driver.find_elements(By.TAG_NAME, "script"), [], path)
        self.open(f"/surveys/{a}")
        shown = self.driver.find_element(By.ID, "survey").text
        self.assertIn(HOSTILE, shown)

    def test_the_list_filters_and_sorts(self):
        tables = self.open("/")
        self.assertEqual(len(tables["surveys"]) - 1, 3)
        field = self.driver.find_element(By.ID, "filter")
        field.send_keys("oak")
        page = self.driver.find_element(By.TAG_NAME, "html")
        field.submit()
        arrived(self.driver, page, "q=oak")
        rows = Tables(self.driver.page_source).tables["surveys"][1:]
        self.assertEqual([r[1][0] for r in rows], [self.office.batches[2]])
        self.open("/")
        page = self.driver.find_element(By.TAG_NAME, "html")
        self.driver.find_element(By.ID, "sort-vehicles").click()
        arrived(self.driver, page, "sort=vehicles")
        vehicles = [int(r[1][3]) for r in Tables(self.driver.page_source).tables["surveys"][1:]]
        self.assertEqual(vehicles, sorted(vehicles))
        page = self.driver.find_element(By.TAG_NAME, "html")
        self.driver.find_element(By.ID, "sort-vehicles").click()
        arrived(self.driver, page, "order=desc")
        vehicles = [int(r[1][3]) for r in Tables(self.driver.page_source).tables["surveys"][1:]]
        self.assertEqual(vehicles, sorted(vehicles, reverse=True))

    def test_the_report_is_that_of_quarvo_report(self):
        a = self.office.batches[0]
        self.assert_report_figures(self.open(f"/surveys/{a}"), self.json_of("report", a))

    def test_the_study_period_form_gives_the_periods_figures(self):
        a = self.office.batches[0]
        self.open(f"/surveys/{a}")
        self.driver.find_element(By.ID, "period-days").send_keys("weekdays")
        self.driver.find_element(By.ID, "period-hours").send_keys("07:00-19:00")
        page = self.driver.find_element(By.TAG_NAME, "html")
        self.driver.find_element(By.ID, "period-form").submit()
        arrived(self.driver, page, "days=weekdays")
        tables = Tables(self.driver.page_source).tables
        self.assertEqual([e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"], [])
        period = self.json_of("report", a, "--days", "weekdays", "--hours", "07:00-19:00")
        whole = self.json_of("report", a)
        self.assertNotEqual(period["groups"][0]["vehicles"], whole["groups"][0]["vehicles"])
        self.assert_report_figures(tables, period)

    def test_the_comparison_is_that_of_quarvo_compare(self):
        a, b, _ = self.office.batches
        tables = self.open(f"/compare?before={a}&after={b}")
        expected = self.json_of("compare", a, b)
        compared = 0
        for g in range(4):
            for key, cells in tables[f"comparison-{g}"][1:]:
                if not key:
                    continue
                group = expected["groups"][g]
                # A percentile's interval stands with its estimate, in the row after it.
                if key.endswith("_estimate"):
                    base = key[: -len("_estimate")]
                    want = [group[f"{base}_difference_estimate"],
                            *(group[f"{base}_difference_ci95"] or [])]
                elif key in ("p50", "p85"):
                    want = [group[f"{key}_difference"]]
                else:
                    want = [group[f"{key}_difference"], *(group[f"{key}_difference_ci95"] or [])]
                want = [w for w in want if w is not None]
                self.assertEqual(numbers(cells[3]), [float(w) for w in want], f"{key} {g}")
                compared += 1
        self.assertGreaterEqual(compared, 12)
        for side, column in (("before", 1), ("after", 2)):
            vehicles = float(tables["comparison-0"][1][1][column])
            self.assertEqual(vehicles, expected[side]["groups"][0]["vehicles"])

    def test_the_history_is_that_of_quarvo_history(self):
        tables = self.open(f"/history?location={urllib.parse.quote(HOSTILE.lower())}")
        expected = self.json_of("history", "--location", HOSTILE)
        rows = tables["history-surveys"][1:]
        self.assertEqual([r[1][0] for r in rows], [s["batch"] for s in expected["surveys"]])
        for g in range(4):
            for row, survey in zip(tables[f"history-figures-{g}"][1:], expected["surveys"]):
                cells, group = row[1], survey["groups"][g]
                want = [group["vehicles"], group["measured"], group["mean"], group["p50"],
                        group["p85"]]
                self.assertEqual([float(c) for c in cells[2:4] + cells[5:8]],
                                 [float(w) for w in want])
                # The average daily traffic to whole vehicles; the JSON keeps its decimal.
                traffic = group["average_daily_traffic"]
                self.assertEqual(cells[4], "" if traffic is None else str(int(traffic + 0.5)))
                self.assertEqual(numbers(cells[9]), leaves(group["over_limit"]))
                self.assertEqual(numbers(cells[10]), leaves(group["compliance"]))

    def test_the_downloads_arrive_with_their_content_types(self):
        a = self.office.batches[0]
        self.open(f"/surveys/{a}")
        links = self.driver.find_element(By.ID, "downloads").find_elements(By.TAG_NAME, "a")
        types = {}
        for link in links:
            with urllib.request.urlopen(link.get_attribute("href"), timeout=120) as answer:
                body = answer.read()
                types[link.text] = answer.headers["Content-Type"]
                self.assertIn("attachment; filename=", answer.headers["Content-Disposition"])
                self.assertGreater(len(body), 100)
        self.assertEqual(types, {
            "JSON": "application/json", "PDF": "application/pdf",
            "Vehicle records (CSV)": "text/csv", "Figures (CSV)": "text/csv",
            "Workbook": "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
            "Raw dump": "text/plain; charset=ISO-8859-1"})
        with urllib.request.urlopen(f"{self.server.address}/surveys/{a}.json") as answer:
            self.assertEqual(json.loads(answer.read()), self.json_of("report", a))

    def test_screenshots_of_every_page_at_both_sizes(self):
        if not SHOTS:
            self.skipTest("QUARVO_SCREENSHOTS names no folder")
        os.makedirs(SHOTS, exist_ok=True)
        a, b, _ = self.office.batches
        pages = {"list": "/", "report": f"/surveys/{a}",
                 "comparison": f"/compare?before={a}&after={b}",
                 "history": f"/history?location={urllib.parse.quote(HOSTILE)}"}
        for width, height in ((1280, 800), (390, 844)):
            self.driver.set_window_size(width, height)
            for name, path in pages.items():
                self.open(path)
                shot = os.path.join(SHOTS, f"{name}-{width}x{height}.png")
                self.assertTrue(self.driver.save_screenshot(shot))
        self.driver.set_window_size(1280, 800)


class LoginTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.office = Office()
        cls.accounts = os.path.join(cls.office.folder, "accounts")
        quarvo("serve", "--add-account", "engineer", "--accounts", cls.accounts,
               stdin="correct horse\ncorrect horse\n")
        cls.server = Server("--data-dir", cls.office.data, "--accounts", cls.accounts)
        cls.driver = browser(1280, 800)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        shutil.rmtree(cls.office.folder, ignore_errors=True)

    def log_in(self, password):
        self.driver.find_element(By.ID, "name").send_keys("engineer")
        self.driver.find_element(By.ID, "password").send_keys(password)
        page = self.driver.find_element(By.TAG_NAME, "html")
        self.driver.find_element(By.ID, "log-in").click()
        arrived(self.driver, page)

    def test_a_login_is_needed_and_a_wrong_password_refused(self):
        a = self.office.batches[0]
        self.driver.get(f"{self.server.address}/surveys/{a}")
        self.assertIn("/login", self.driver.current_url)
        self.log_in("wrong horse")
        self.assertIn("wrong", self.driver.find_element(By.ID, "message").text)
        self.assertEqual(self.driver.find_elements(By.ID, "figures"), [])
        self.log_in("correct horse")
        self.assertTrue(self.driver.current_url.endswith(f"/surveys/{a}"))
        self.assertTrue(self.driver.find_element(By.ID, "figures").is_displayed())
        cookie = self.driver.get_cookie("quarvo_session")
        self.assertTrue(cookie["httpOnly"] and cookie["secure"])
        self.assertEqual(cookie["sameSite"], "Strict")
        errors = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"
                  and "/login" not in e.get("message", "")]
        self.assertEqual(errors, [])
        # Without the browser's session a download is refused too.
        with self.assertRaises(urllib.error.HTTPError):
            opener = urllib.request.build_opener(NoRedirect)
            opener.open(f"{self.server.address}/surveys/{a}.json", timeout=30)


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *arguments):
        return None


def main():
    for needed in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
        if not os.path.exists(needed):
            skip(f"{needed} is missing (apt-get install chromium chromium-driver)")
    try:
        browser(400, 300).quit()
    except WebDriverException as e:
        skip(f"chromium does not start: {str(e).splitlines()[0]}")
    result = unittest.main(exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
