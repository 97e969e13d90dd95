// The end of a screen's fade in or out. The browser sends no transitionend
// when the fade never ran (the class change fell into one style pass on a busy
// machine, or the element was moved), and the library would then wait for
// ever: the leaving screen, drawn above the new one, would stay and take its
// clicks. So each fade ends at its element's own end event or, failing that,
// a little after its length.

/** The fade's length, as `page-fade-*-active` in global.css has it. */
export const PAGE_FADE_MS = 200;
/** How long after its length a fade that sent no end event is ended. */
export const PAGE_FADE_GRACE_MS = 300;

/**
 * Calls `done` once: at the first transition or animation end of `el` itself,
 * or `PAGE_FADE_MS + PAGE_FADE_GRACE_MS` after the library swaps the fade's
 * classes two frames on. Waiting starts only then, so `done` never comes
 * before that swap (which would leave its class behind).
 */
export function endFade(el: Element, done: () => void): void {
  let timer: number | undefined;
  let ended = false;
  const onEnd = (e: Event) => {
    if (e.target === el) end();
  };
  function end() {
    if (ended) return;
    ended = true;
    window.clearTimeout(timer);
    el.removeEventListener("transitionend", onEnd);
    el.removeEventListener("animationend", onEnd);
    done();
  }
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      el.addEventListener("transitionend", onEnd);
      el.addEventListener("animationend", onEnd);
      timer = window.setTimeout(end, PAGE_FADE_MS + PAGE_FADE_GRACE_MS);
    }),
  );
}
