import Placeholder from "./Placeholder";

export default function SkinSelector() {
  return <Placeholder name="SkinSelector" />;
}
