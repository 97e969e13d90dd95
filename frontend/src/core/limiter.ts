// Runs asynchronous tasks a few at a time. A queued task whose caller no
// longer wants it is dropped when its turn comes, so a screen that was left
// or moved on does not keep the queue busy.

export interface Limiter {
  /** Resolves with the task's result, or undefined when it was dropped unrun. */
  run<T>(task: () => Promise<T>, wanted?: () => boolean): Promise<T | undefined>;
  /** Tasks running now. */
  readonly running: number;
}

export function createLimiter(max: number): Limiter {
  let running = 0;
  const queue: (() => void)[] = [];

  const next = () => {
    while (running < max && queue.length > 0) queue.shift()!();
  };

  return {
    get running() {
      return running;
    },
    run<T>(task: () => Promise<T>, wanted: () => boolean = () => true) {
      return new Promise<T | undefined>((resolve, reject) => {
        queue.push(() => {
          if (!wanted()) {
            resolve(undefined);
            return;
          }
          running++;
          let pending: Promise<T>;
          try {
            pending = task();
          } catch (e) {
            pending = Promise.reject(e);
          }
          pending.then(resolve, reject).finally(() => {
            running--;
            next();
          });
        });
        next();
      });
    },
  };
}
