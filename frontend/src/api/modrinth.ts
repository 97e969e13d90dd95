// Modrinth's public web API as the settings page reads it: a project's
// title, description and icon, and the owner of its team. Details are kept
// for the life of the page and asked for at most a few at a time, so a
// modpack of hundreds of entries neither floods Modrinth nor the page.

import { MODRINTH_API_URL } from "../config";
import { createLimiter, type Limiter } from "../core/limiter";

export interface ModrinthDetails {
  title: string;
  description: string | null;
  icon_url: string | null;
  author: string;
}

export const UNKNOWN_AUTHOR = "Autor Desconocido";
export const MAX_MODRINTH_REQUESTS = 4;

const PROJECT_IN_FILE_URL = /data\/([^/]+)\/versions/;

/** The project id inside a Modrinth file address, or null when it has none. */
export function modrinthProjectId(downloadUrl: string): string | null {
  return PROJECT_IN_FILE_URL.exec(downloadUrl)?.[1] ?? null;
}

const enc = encodeURIComponent;
export const projectUrl = (projectId: string, base = MODRINTH_API_URL) => `${base}/v2/project/${enc(projectId)}`;
export const teamMembersUrl = (team: string, base = MODRINTH_API_URL) => `${base}/v2/team/${enc(team)}/members`;

export type Fetcher = (url: string) => Promise<Response>;

const plainGet: Fetcher = (url) => fetch(url, { method: "GET", credentials: "omit" });

const textOr = <T>(v: unknown, fallback: T): string | T => (typeof v === "string" ? v : fallback);

/** The owner's name from a team's member list, when there is one. */
export function ownerName(members: unknown): string | null {
  if (!Array.isArray(members)) return null;
  const owner = members.find((m) => m !== null && typeof m === "object" && m.role === "Owner");
  const name = owner?.user?.username;
  return typeof name === "string" && name !== "" ? name : null;
}

/**
 * One project's details. `complete` is false when the team could not be
 * asked, so the unknown author is not kept for good.
 */
async function lookUp(
  projectId: string,
  get: (url: string) => Promise<Response | undefined>,
): Promise<{ details: ModrinthDetails; complete: boolean } | null> {
  const res = await get(projectUrl(projectId));
  if (!res || !res.ok) return null;
  const project: unknown = await res.json();
  if (project === null || typeof project !== "object" || Array.isArray(project)) return null;
  const p = project as Record<string, unknown>;
  let author = UNKNOWN_AUTHOR;
  let complete = true;
  if (typeof p.team === "string" && p.team !== "") {
    try {
      const teamRes = await get(teamMembersUrl(p.team));
      if (teamRes?.ok) author = ownerName(await teamRes.json()) ?? UNKNOWN_AUTHOR;
      else complete = false;
    } catch {
      complete = false;
    }
  }
  const icon = textOr(p.icon_url, null);
  return {
    details: {
      title: textOr(p.title, ""),
      description: textOr(p.description, null),
      icon_url: icon === "" ? null : icon,
      author,
    },
    complete,
  };
}

export interface ModrinthDetailsSource {
  /**
   * The details of a project: from the page's cache, or asked for once its
   * turn comes. `wanted` is asked before each request; once it answers false
   * nothing more is sent for this caller. Null when there are none (failures
   * are silent).
   */
  get(projectId: string, wanted: () => boolean): Promise<ModrinthDetails | null>;
}

export function createModrinthDetailsSource(
  fetcher: Fetcher = plainGet,
  limiter: Limiter = createLimiter(MAX_MODRINTH_REQUESTS),
): ModrinthDetailsSource {
  const cache = new Map<string, ModrinthDetails>();
  // One lookup per project at a time, shared by all who wait for it.
  const pending = new Map<string, { callers: Set<() => boolean>; result: Promise<ModrinthDetails | null> }>();

  return {
    get(projectId, wanted) {
      const known = cache.get(projectId);
      if (known) return Promise.resolve(known);
      const running = pending.get(projectId);
      if (running) {
        running.callers.add(wanted);
        return running.result;
      }
      const callers = new Set([wanted]);
      const anyWanted = () => [...callers].some((w) => w());
      const result = lookUp(projectId, (url) => limiter.run(() => fetcher(url), anyWanted))
        .then((found) => {
          if (!found) return null;
          if (found.complete) cache.set(projectId, found.details);
          return found.details;
        })
        .catch(() => null)
        .finally(() => pending.delete(projectId));
      pending.set(projectId, { callers, result });
      return result;
    },
  };
}

/** The page's one source: its cache lasts as long as the page. */
export const modrinthDetails: ModrinthDetailsSource = createModrinthDetailsSource();
