"""The remote's page in a real browser (Debian's chromium, headless, through
chromedriver and selenium) against a real headless console on the demo
organ: pairing with the code read from standard error, a stop drawn by a
tap (announced on MIDI, shown drawn on the page), a stop touched at the
console shown on the page, a tuner note held on the relay card and let go
by the silence once the page is gone. The browser is kept on the loopback
address: every other host name resolves to nothing."""
import time

from console import Console, check, run, wait_until

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import Select, WebDriverWait

SCRIPT = """midi-out-devices Sampler MIDI
midi-in-devices Teensy MIDI
wait 20000
touch 418 96
wait 60000
"""
TUNER_RANK, TUNER_ADDRESS, TUNER_HELD = 4, 0x24, 0xFE


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=412,915", "--no-first-run", "--no-default-browser-check",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-extensions", "--disable-default-apps", "--metrics-recording-only",
                 "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
                 "--proxy-server=direct://", "--proxy-bypass-list=*"):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def stop_button(driver, number):
    return driver.find_element(By.CSS_SELECTOR, '[data-stop="%d"]' % number)


def main(binary, source):
    c = Console(binary, source, SCRIPT, "browser")
    driver = None
    try:
        driver = browser()
        wait = WebDriverWait(driver, 30)
        driver.get(c.url)
        wait.until(EC.visibility_of_element_located((By.ID, "pairing")))
        check(driver.find_element(By.TAG_NAME, "html").get_attribute("lang") == "fr", "page not in French")

        # A wrong code first: the page says so and stays on pairing.
        wrong = "000000" if c.code() != "000000" else "000001"
        driver.find_element(By.ID, "code").send_keys(wrong)
        driver.find_element(By.ID, "pair").click()
        wait.until(EC.text_to_be_present_in_element((By.ID, "pair-message"), "Code faux"))

        code = driver.find_element(By.ID, "code")
        code.clear()
        code.send_keys(c.code())
        driver.find_element(By.ID, "name").send_keys("Chromium")
        driver.find_element(By.ID, "pair").click()
        wait.until(EC.visibility_of_element_located((By.ID, "console")))
        wait.until(EC.text_to_be_present_in_element((By.ID, "status"), "Connecté"))
        wait.until(EC.presence_of_element_located((By.CSS_SELECTOR, '[data-stop="2"]')))
        # The console touches Bourdon 8 twenty seconds after it starts; on a
        # machine slow enough to reach this point later, the touch is only
        # seen in the first state, which still tells the page follows it.
        touched_late = stop_button(driver, 2).get_attribute("aria-pressed") == "false"
        if not touched_late:
            print("note: the console's touch came before the page was paired")

        # A tap on Montre 8 (GRAND ORGUE, number 1): announced, then shown drawn.
        stop_button(driver, 1).click()
        check(wait_until(lambda: "B9 10 01" in c.midi_lines(), 5),
              "stop 1 tapped on the page not announced: %s" % c.midi_lines())
        wait.until(lambda d: "on" in stop_button(d, 1).get_attribute("class").split())

        # The organist touches Bourdon 8 at the console: the page follows.
        WebDriverWait(driver, 20).until(lambda d: "on" in stop_button(d, 2).get_attribute("class").split())

        # The tuner: one pipe of Doublette 2 held on its card.
        driver.find_element(By.CSS_SELECTOR, '[data-tab="tuner"]').click()
        Select(driver.find_element(By.ID, "tuner-rank")).select_by_value(str(TUNER_RANK))
        driver.find_element(By.ID, "tuner-hold").click()
        check(wait_until(lambda: c.card_byte(TUNER_ADDRESS) == TUNER_HELD, 5),
              "held pipe not on the card: %s" % c.card_byte(TUNER_ADDRESS))
        wait.until(EC.text_to_be_present_in_element((By.ID, "tuner-note"), "tenue"))
        # Next note: the hold moves to the next pipe (bit 1 of the same byte).
        driver.find_element(By.ID, "note-up").click()
        check(wait_until(lambda: c.card_byte(TUNER_ADDRESS) == 0xFD, 5),
              "next note not on the card: %s" % c.card_byte(TUNER_ADDRESS))
        # While the page is open its heartbeat keeps the pipe past ten seconds.
        time.sleep(11)
        check(c.card_byte(TUNER_ADDRESS) == 0xFD, "hold lost while the page was open")
        # The page goes: the pipe lets go by itself.
        gone = time.time()
        driver.get("about:blank")
        check(wait_until(lambda: c.card_byte(TUNER_ADDRESS) == 0xFF, 15), "pipe still held after the page went")
        check(time.time() - gone <= 25, "pipe released only after %.1f s" % (time.time() - gone))

        # Back on the page: still paired (token kept), nothing held.
        driver.get(c.url)
        wait.until(EC.visibility_of_element_located((By.ID, "console")))
        driver.find_element(By.CSS_SELECTOR, '[data-tab="tuner"]').click()
        wait.until(lambda d: "tenue" not in d.find_element(By.ID, "tuner-note").text
                   and d.find_element(By.ID, "tuner-note").text not in ("", "–"))

        # Replay: the controls, or the message when the console has no engine.
        driver.find_element(By.CSS_SELECTOR, '[data-tab="replay"]').click()
        check(driver.find_element(By.ID, "replay-unavailable").is_displayed()
              or driver.find_element(By.ID, "replay-controls").is_displayed(), "replay panel shows nothing")
        print("remote in a browser: ok")
    except AssertionError as e:
        raise AssertionError("%s\n%s" % (e, c.report()))
    finally:
        if driver is not None:
            try:
                driver.quit()
            except WebDriverException:
                pass
        c.stop()


if __name__ == "__main__":
    run(main)
