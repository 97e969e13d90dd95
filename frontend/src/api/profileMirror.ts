// The public profile mirror: the account's skin model and cape as the game
// services publish them. Answers the raw Response; the skin screen decides
// what a failed status means.

import { PROFILE_MIRROR_URL } from "../config";

/** The account's profile; no cookies go to an outside service. */
export function getMirrorProfile(uuid: string): Promise<Response> {
  return fetch(`${PROFILE_MIRROR_URL}/mojang/v2/user/${encodeURIComponent(uuid)}`, { credentials: "omit" });
}
