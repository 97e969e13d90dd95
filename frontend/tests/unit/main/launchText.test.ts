import { describe, expect, it } from "vitest";
import {
  BUTTON_BUSY,
  BUTTON_OFF,
  formatPlayTime,
  parseLaunchStatus,
  playButton,
  statusLineText,
  type LaunchPhase,
} from "../../../src/screens/main/launchText";

describe("launch-status text", () => {
  it.each<[string, number | null, string]>([
    ["Downloading assets (42%)", 42, "Downloading assets"],
    ["Downloading Java 21 (0%)…", 0, "Downloading Java 21…"],
    ["Downloading a.jar (3/40) (37%)", 37, "Downloading a.jar (3/40)"],
    ["X (4.5%)", null, "X (4.5%)"],
    ["(7%)", 7, ""],
    ["Downloading Minecraft 1.20.1… (100%)", 100, "Downloading Minecraft 1.20.1…"],
    // Only the first group goes, with every blank right before it.
    ["A \t (10%) then (20%)", 10, "A then (20%)"],
    ["Odd (150%)", 150, "Odd"],
    ["Leading zeros (007%)", 7, "Leading zeros"],
    ["No blank(5%)here", 5, "No blankhere"],
    ["Spaced ( 5%)", null, "Spaced ( 5%)"],
    ["Negative (-5%)", null, "Negative (-5%)"],
    ["Checking for updates…", null, "Checking for updates…"],
  ])("%j shows %j with %j", (payload, percent, message) => {
    expect(parseLaunchStatus(payload)).toEqual({ percent, message });
  });
});

describe("status line", () => {
  it.each<[LaunchPhase, string, boolean, string]>([
    ["idle", "", false, "Selecciona una cuenta en Ajustes"],
    ["idle", "", true, ""],
    ["working", "Checking for updates…", false, "Checking for updates…"],
    ["done", "stale text", true, "Launched!"],
    ["error", "Error: No account selected", false, "Error: No account selected"],
  ])("%s (%j), active account %s: %j", (status, message, active, expected) => {
    expect(statusLineText({ status, message }, active)).toBe(expected);
  });
});

describe("play button", () => {
  it.each<[string, LaunchPhase, boolean, boolean, boolean, boolean, string, boolean]>([
    ["ready", "idle", false, true, false, true, BUTTON_OFF, true],
    ["working", "working", false, true, false, false, BUTTON_BUSY, false],
    ["game running", "done", true, true, false, false, BUTTON_BUSY, false],
    ["running while idle", "idle", true, true, false, false, BUTTON_BUSY, false],
    ["no active account", "idle", false, false, false, false, BUTTON_BUSY, false],
    ["error, again", "error", false, true, false, true, BUTTON_BUSY, false],
    ["done, game gone", "done", false, true, false, true, BUTTON_BUSY, false],
    ["error without account", "error", false, false, false, false, BUTTON_BUSY, false],
    // The game ended before the launch command answered.
    ["launch still waiting", "idle", false, true, true, false, BUTTON_BUSY, false],
  ])("%s", (_name, status, running, active, launching, enabled, image, ready) => {
    expect(playButton(status, running, active, launching)).toEqual({ enabled, image, ready });
  });
});

describe("play time", () => {
  it.each([
    [0, "0s"],
    [59, "59s"],
    [60, "1m 0s"],
    [61, "1m 1s"],
    [3599, "59m 59s"],
    [3600, "1h 0m"],
    [3725, "1h 2m"],
    [90061, "25h 1m"],
  ])("%i seconds read %s", (s, text) => {
    expect(formatPlayTime(s)).toBe(text);
  });
});
